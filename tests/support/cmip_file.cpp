// A small CMIP-style file for the tests.
#include "support/cmip_file.h"

#include <netcdf.h>

#include <stdexcept>

namespace vantor::test {

namespace {

void check(int status, const std::string& path) {
  if (status != NC_NOERR) throw std::runtime_error(path + ": " + nc_strerror(status));
}

void text(int ncid, int var, const char* name, const std::string& value, const std::string& path) {
  check(nc_put_att_text(ncid, var, name, value.size(), value.c_str()), path);
}

}  // namespace

void write_cmip_file(const std::string& path, const std::vector<CmipVariable>& vars, int nlon, int nlat) {
  int ncid = 0, dt = 0, db = 0, dy = 0, dx = 0, vt = 0, vb = 0, vy = 0, vx = 0;
  check(nc_create(path.c_str(), NC_CLOBBER, &ncid), path);
  check(nc_def_dim(ncid, "time", NC_UNLIMITED, &dt), path);
  check(nc_def_dim(ncid, "bnds", 2, &db), path);
  check(nc_def_dim(ncid, "lat", static_cast<size_t>(nlat), &dy), path);
  check(nc_def_dim(ncid, "lon", static_cast<size_t>(nlon), &dx), path);
  check(nc_def_var(ncid, "time", NC_DOUBLE, 1, &dt, &vt), path);
  const int tb[2] = {dt, db};
  check(nc_def_var(ncid, "time_bnds", NC_DOUBLE, 2, tb, &vb), path);
  check(nc_def_var(ncid, "lat", NC_DOUBLE, 1, &dy, &vy), path);
  check(nc_def_var(ncid, "lon", NC_DOUBLE, 1, &dx, &vx), path);
  text(ncid, vt, "units", "days since 1850-01-01", path);
  text(ncid, vt, "calendar", "standard", path);
  text(ncid, vt, "bounds", "time_bnds", path);
  text(ncid, vt, "axis", "T", path);
  text(ncid, vy, "units", "degrees_north", path);
  text(ncid, vx, "units", "degrees_east", path);
  const double fill = 1.0e20;
  std::vector<int> ids;
  for (const CmipVariable& v : vars) {
    const int dims3[3] = {dt, dy, dx};
    const int dims2[2] = {dy, dx};
    int id = 0;
    check(v.fixed ? nc_def_var(ncid, v.name.c_str(), NC_DOUBLE, 2, dims2, &id)
                  : nc_def_var(ncid, v.name.c_str(), NC_DOUBLE, 3, dims3, &id),
          path);
    if (!v.units.empty()) text(ncid, id, "units", v.units, path);
    check(nc_put_att_double(ncid, id, "_FillValue", NC_DOUBLE, 1, &fill), path);
    ids.push_back(id);
  }
  check(nc_enddef(ncid), path);
  // Mid-January 2000: 54,786 days after 1850-01-01 is 2000-01-01.
  const double t = 54786.0 + 15.5, bounds[2] = {54786.0, 54786.0 + 31.0};
  const size_t zero = 0, one = 1, zero2[2] = {0, 0}, two[2] = {1, 2};
  check(nc_put_vara_double(ncid, vt, &zero, &one, &t), path);
  check(nc_put_vara_double(ncid, vb, zero2, two, bounds), path);
  std::vector<double> lat(static_cast<std::size_t>(nlat)), lon(static_cast<std::size_t>(nlon));
  const double dlat = 180.0 / nlat, dlon = 360.0 / nlon;
  for (int j = 0; j < nlat; ++j) lat[static_cast<std::size_t>(j)] = -90.0 + dlat * (j + 0.5);
  for (int i = 0; i < nlon; ++i) lon[static_cast<std::size_t>(i)] = dlon * i;
  check(nc_put_var_double(ncid, vy, lat.data()), path);
  check(nc_put_var_double(ncid, vx, lon.data()), path);
  std::vector<double> data(static_cast<std::size_t>(nlon) * static_cast<std::size_t>(nlat));
  for (std::size_t k = 0; k < vars.size(); ++k) {
    for (int j = 0; j < nlat; ++j) {
      for (int i = 0; i < nlon; ++i) data[static_cast<std::size_t>(nlon * j + i)] = vars[k].value(i, j);
    }
    if (vars[k].fixed) {
      check(nc_put_var_double(ncid, ids[k], data.data()), path);
    } else {
      const size_t start[3] = {0, 0, 0}, count[3] = {1, static_cast<size_t>(nlat), static_cast<size_t>(nlon)};
      check(nc_put_vara_double(ncid, ids[k], start, count, data.data()), path);
    }
  }
  check(nc_close(ncid), path);
}

}  // namespace vantor::test
