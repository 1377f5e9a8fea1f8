// A small CMIP-style file for the tests.
#include "support/cmip_file.h"

#include <netcdf.h>

#include "support/nc_builder.h"

namespace vantor::test {

void write_cmip_file(const std::string& path, const std::vector<CmipVariable>& vars, int nlon, int nlat) {
  const auto nx = static_cast<std::size_t>(nlon), ny = static_cast<std::size_t>(nlat);
  NcBuilder f(path);
  // "time" is the record dimension, and lat comes before lon so that longitude varies fastest in
  // file order.
  const int dt = f.dim("time", NC_UNLIMITED), db = f.dim("bnds", 2), dy = f.dim("lat", ny), dx = f.dim("lon", nx);
  const int vt = f.var("time", NC_DOUBLE, {dt});
  const int vb = f.var("time_bnds", NC_DOUBLE, {dt, db});
  const int vy = f.var("lat", NC_DOUBLE, {dy});
  const int vx = f.var("lon", NC_DOUBLE, {dx});
  f.text(vt, "units", "days since 1850-01-01");
  f.text(vt, "calendar", "standard");
  f.text(vt, "bounds", "time_bnds");
  f.text(vt, "axis", "T");
  f.text(vy, "units", "degrees_north");
  f.text(vx, "units", "degrees_east");
  std::vector<int> ids;
  for (const CmipVariable& v : vars) {
    const int id = v.fixed ? f.var(v.name, NC_DOUBLE, {dy, dx}) : f.var(v.name, NC_DOUBLE, {dt, dy, dx});
    if (!v.units.empty()) f.text(id, "units", v.units);
    f.number(id, "_FillValue", NC_DOUBLE, {1.0e20});
    ids.push_back(id);
  }
  // Mid-January 2000: 54,786 days after 1850-01-01 is 2000-01-01.
  f.values(vt, {0}, {1}, {54786.0 + 15.5});
  // The bounds span all 31 days of January, with the sample's time of 15.5 days at their midpoint.
  f.values(vb, {0, 0}, {1, 2}, {54786.0, 54786.0 + 31.0});
  std::vector<double> lat(ny), lon(nx);
  const double dlat = 180.0 / nlat, dlon = 360.0 / nlon;
  // Cell centres: with nlat = 48, dlat is 3.75, so rows run from -88.125 to 88.125.
  for (int j = 0; j < nlat; ++j) lat[static_cast<std::size_t>(j)] = -90.0 + dlat * (j + 0.5);
  // Columns start on longitude 0; with nlon = 96 they run in steps of 3.75 up to 356.25.
  for (int i = 0; i < nlon; ++i) lon[static_cast<std::size_t>(i)] = dlon * i;
  f.values(vy, lat);
  f.values(vx, lon);
  for (std::size_t k = 0; k < vars.size(); ++k) {
    std::vector<double> data(nx * ny);
    for (int j = 0; j < nlat; ++j) {
      // Row-major index nlon * j + i puts i fastest, matching the (lat, lon) order of the last two
      // dimensions.
      for (int i = 0; i < nlon; ++i) data[static_cast<std::size_t>(nlon * j + i)] = vars[k].value(i, j);
    }
    if (vars[k].fixed) {
      f.values(ids[k], std::move(data));
    } else {
      // A time-varying field fills the single record at index 0. Writing it extends the unlimited
      // time dimension to one record.
      f.values(ids[k], {0, 0, 0}, {1, ny, nx}, std::move(data));
    }
  }
  // Values are only queued until close() writes them, so without this call the destructor would
  // close the file with none of them.
  f.close();
}

}  // namespace vantor::test
