// Test helper: regular lon and lat coordinate variables added to a written history file.
#include "support/regular_coordinates.h"

#include <vector>

#include "support/nc_builder.h"

namespace vantor::test {

// The coordinate lengths come from the file's own "lon" and "lat" dimensions.
void add_regular_coordinates(const std::string& path) {
  NcBuilder f(path, NcBuilder::Existing{});
  const int dlon = f.dim_id("lon"), dlat = f.dim_id("lat");
  const std::size_t nlon = f.dim_len(dlon), nlat = f.dim_len(dlat);
  std::vector<double> lon(nlon), lat(nlat);
  // These are cell centres from longitude 0 eastward. With nlon = 4, i = 0..3 gives 45, 135, 225
  // and 315, so no point lies on 0 or 360.
  for (std::size_t i = 0; i < nlon; ++i) lon[i] = 360.0 * (static_cast<double>(i) + 0.5) / static_cast<double>(nlon);
  // With nlat = 2, j = 0 gives -90 + 180 * 0.5 / 2 = -45 and j = 1 gives 45, so neither pole is a
  // point.
  for (std::size_t j = 0; j < nlat; ++j) lat[j] = -90.0 + 180.0 * (static_cast<double>(j) + 0.5) / static_cast<double>(nlat);
  const int vlon = f.var("lon", NC_DOUBLE, {dlon});
  const int vlat = f.var("lat", NC_DOUBLE, {dlat});
  f.text(vlon, "units", "degrees_east");
  f.text(vlat, "units", "degrees_north");
  f.values(vlon, std::move(lon));
  f.values(vlat, std::move(lat));
  f.close();
}

}  // namespace vantor::test
