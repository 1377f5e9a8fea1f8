// Test helper: writes a netCDF twin by hand.
#include "twin_fixture.h"

#include <netcdf.h>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace vantor::plot::test {

namespace {

void ok(int st, const std::string& what) {
  // Every netCDF call goes through here. A failure throws std::runtime_error with what was being
  // done and the library's message.
  if (st != NC_NOERR) throw std::runtime_error("twin fixture: " + what + ": " + nc_strerror(st));
}

void text(int nc, int var, const char* att, const std::string& s) {
  // Stored with the string's length, without a terminating NUL.
  ok(nc_put_att_text(nc, var, att, s.size(), s.data()), att);
}

}  // namespace

TwinFixtureField twin_field(int page, int panel, const std::string& name, const std::string& run,
                            const std::function<double(int, int)>& f, int nlon, int nlat) {
  TwinFixtureField t;
  t.page = page;
  t.panel = panel;
  t.name = name;
  // Uses the same title layout that panel_title_parts splits, with period and level fixed.
  t.title = run + ".   field: " + name + "   mon: ANNUAL   lev: 1(1000)";
  t.nlon = nlon;
  t.nlat = nlat;
  t.values.resize(static_cast<std::size_t>(nlon) * nlat);
  for (int j = 0; j < nlat; ++j)
    for (int i = 0; i < nlon; ++i) t.values[static_cast<std::size_t>(j * nlon + i)] = f(i, j);
  return t;
}

void write_twin_fixture(const std::string& path, const std::vector<TwinFixtureField>& fields) {
  // Written as _FillValue, and put in place of every NaN value.
  constexpr double kFill = 9.969209968386869e36;
  int nc = -1;
  // NC_CLOBBER overwrites any existing file at path.
  ok(nc_create(path.c_str(), NC_CLOBBER | NC_64BIT_OFFSET, &nc), "create " + path);
  int bnds = -1, time = -1;
  ok(nc_def_dim(nc, "bnds", 2, &bnds), "bnds");
  ok(nc_def_dim(nc, "time_annual", 1, &time), "time");
  // Holds one axis per distinct size, so fields on the same grid share it.
  std::map<int, int> lat_dims, lon_dims;
  struct Pending {
    int var;
    std::vector<double> v;
  };
  // Data can be put only after nc_enddef, so the values are held here while the definitions are
  // made, and written at the end.
  std::vector<Pending> values;
  auto axis = [&](const std::string& name, int n, bool lat) {
    int dim = -1, var = -1, bvar = -1;
    ok(nc_def_dim(nc, name.c_str(), static_cast<std::size_t>(n), &dim), name);
    ok(nc_def_var(nc, name.c_str(), NC_DOUBLE, 1, &dim, &var), name);
    const int bd[2] = {dim, bnds};
    ok(nc_def_var(nc, (name + "_bnds").c_str(), NC_DOUBLE, 2, bd, &bvar), name);
    text(nc, var, "units", lat ? "degrees_north" : "degrees_east");
    text(nc, var, "bounds", name + "_bnds");
    std::vector<double> c(static_cast<std::size_t>(n)), b(2 * c.size());
    const double lo = lat ? -90.0 : 0.0, span = lat ? 180.0 : 360.0;
    for (int k = 0; k < n; ++k) {
      // Centres of equal cells: 48 latitudes give -88.125 first, bounded by -90 and -86.25.
      c[static_cast<std::size_t>(k)] = lo + span * (k + 0.5) / n;
      b[2 * static_cast<std::size_t>(k)] = lo + span * k / n;
      b[2 * static_cast<std::size_t>(k) + 1] = lo + span * (k + 1) / n;
    }
    values.push_back({var, c});
    values.push_back({bvar, b});
    return dim;
  };
  for (const TwinFixtureField& f : fields) {
    if (!lat_dims.count(f.nlat))
      lat_dims[f.nlat] = axis(f.nlat == 48 ? "lat" : "lat" + std::to_string(f.nlat), f.nlat, true);
    if (!lon_dims.count(f.nlon))
      lon_dims[f.nlon] = axis(f.nlon == 96 ? "lon" : "lon" + std::to_string(f.nlon), f.nlon, false);
    char head[32];
    // Page 1, panel 2 and the name TS give "p001_2_TS".
    std::snprintf(head, sizeof head, "p%03d_%d_", f.page, f.panel);
    const std::string name = head + f.name;
    const int dims[3] = {time, lat_dims[f.nlat], lon_dims[f.nlon]};
    int var = -1, zvar = -1;
    ok(nc_def_var(nc, name.c_str(), NC_DOUBLE, 3, dims, &var), name);
    ok(nc_put_att_double(nc, var, "_FillValue", NC_DOUBLE, 1, &kFill), name);
    text(nc, var, "long_name", f.title);
    if (!f.units.empty()) text(nc, var, "units", f.units);
    text(nc, var, "expression", f.expression.empty() ? f.name : f.expression);
    // The zonal means beside it lie along the latitudes only: never a panel of their own.
    ok(nc_def_var(nc, (name + "_zonal_all").c_str(), NC_DOUBLE, 2, dims, &zvar), name);
    ok(nc_put_att_double(nc, zvar, "_FillValue", NC_DOUBLE, 1, &kFill), name);
    std::vector<double> v = f.values;
    for (double& x : v)
      if (std::isnan(x)) x = kFill;
    values.push_back({var, v});
    // The zonal values are nlat ones, filling time by lat.
    values.push_back({zvar, std::vector<double>(static_cast<std::size_t>(f.nlat), 1.0)});
  }
  ok(nc_enddef(nc), "enddef");
  // Values are written in the order they were defined, after leaving define mode.
  for (const Pending& p : values) ok(nc_put_var_double(nc, p.var, p.v.data()), "values");
  ok(nc_close(nc), "close");
}

}  // namespace vantor::plot::test
