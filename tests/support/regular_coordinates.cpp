// Test helper: regular lon and lat coordinate variables added to a written history file.
#include "support/regular_coordinates.h"

#include <netcdf.h>

#include <stdexcept>
#include <vector>

namespace vantor::test {

namespace {

void check(int status, const std::string& path, const char* what) {
  if (status != NC_NOERR) {
    throw std::runtime_error("add_regular_coordinates " + path + ": " + what + ": " + nc_strerror(status));
  }
}

}  // namespace

void add_regular_coordinates(const std::string& path) {
  int ncid = 0, dlon = 0, dlat = 0, vlon = 0, vlat = 0;
  std::size_t nlon = 0, nlat = 0;
  check(nc_open(path.c_str(), NC_WRITE, &ncid), path, "open");
  check(nc_inq_dimid(ncid, "lon", &dlon), path, "lon");
  check(nc_inq_dimid(ncid, "lat", &dlat), path, "lat");
  check(nc_inq_dimlen(ncid, dlon, &nlon), path, "lon");
  check(nc_inq_dimlen(ncid, dlat, &nlat), path, "lat");
  std::vector<double> lon(nlon), lat(nlat);
  for (std::size_t i = 0; i < nlon; ++i) lon[i] = 360.0 * (static_cast<double>(i) + 0.5) / static_cast<double>(nlon);
  for (std::size_t j = 0; j < nlat; ++j) lat[j] = -90.0 + 180.0 * (static_cast<double>(j) + 0.5) / static_cast<double>(nlat);
  check(nc_redef(ncid), path, "redef");
  check(nc_def_var(ncid, "lon", NC_DOUBLE, 1, &dlon, &vlon), path, "lon");
  check(nc_def_var(ncid, "lat", NC_DOUBLE, 1, &dlat, &vlat), path, "lat");
  check(nc_put_att_text(ncid, vlon, "units", 12, "degrees_east"), path, "lon units");
  check(nc_put_att_text(ncid, vlat, "units", 13, "degrees_north"), path, "lat units");
  check(nc_enddef(ncid), path, "enddef");
  check(nc_put_var_double(ncid, vlon, lon.data()), path, "lon values");
  check(nc_put_var_double(ncid, vlat, lat.data()), path, "lat values");
  check(nc_close(ncid), path, "close");
}

}  // namespace vantor::test
