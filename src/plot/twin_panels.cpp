// The first field of every panel in the netCDF twin of a plot file.
#include "plot/twin_panels.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "plot/netcdf_page_variables.h"

namespace vantor::plot {

namespace {

// A text attribute, empty when there is none.
std::string text_att(int nc, int var, const char* name) {
  nc_type type = NC_NAT;
  std::size_t len = 0;
  // Only NC_CHAR attributes are read; a missing one or one of another type gives an empty string.
  if (nc_inq_att(nc, var, name, &type, &len) != NC_NOERR || type != NC_CHAR) return {};
  std::string s(len, '\0');
  if (nc_get_att_text(nc, var, name, s.data()) != NC_NOERR) return {};
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// The panel number of a variable name "p004_2_TS" (2), 0 for other names.
int panel_of_variable(const std::string& name) {
  // The digits between the first and second underscore: "p004_2_TS" reads 2 and stops at the next
  // '_'; no digits, a missing second '_' or more than about five digits (the cap keeps panel from
  // overflowing and leaves a digit at i) give 0.
  const std::size_t a = name.find('_');
  if (a == std::string::npos) return 0;
  int panel = 0;
  std::size_t i = a + 1;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && panel < 100000) panel = panel * 10 + (name[i++] - '0');
  return i < name.size() && name[i] == '_' ? panel : 0;
}

// Whether a dimension's name says it runs along the longitudes.
bool longitude_dim(int nc, int dim, std::size_t& len) {
  char name[NC_MAX_NAME + 1] = {};
  if (nc_inq_dim(nc, dim, name, &len) != NC_NOERR) return false;
  // rfind with position 0 tests for a prefix, so "lon", "longitude" and "lon_2" all count.
  return std::string(name).rfind("lon", 0) == 0;
}

bool latitude_dim(int nc, int dim, std::size_t& len) {
  char name[NC_MAX_NAME + 1] = {};
  if (nc_inq_dim(nc, dim, name, &len) != NC_NOERR) return false;
  return std::string(name).rfind("lat", 0) == 0;
}

}  // namespace

TwinPanels read_twin_panels(const std::string& path) {
  TwinPanels out;
  int nc = -1;
  // A failed open fills why and returns with readable false and no pages.
  if (const int st = nc_open(path.c_str(), NC_NOWRITE, &nc); st != NC_NOERR) {
    out.why = nc_strerror(st);
    return out;
  }
  int nvars = 0;
  int st = nc_inq_nvars(nc, &nvars);
  // The (page, panel) pairs already taken: only the first variable of a panel, in file order, that
  // passes every check below is read.
  std::set<std::pair<int, int>> seen;
  for (int v = 0; st == NC_NOERR && v < nvars; ++v) {
    char cname[NC_MAX_NAME + 1] = {};
    if ((st = nc_inq_varname(nc, v, cname)) != NC_NOERR) break;
    const std::string name = cname;
    const int page = page_of_variable(name);
    const int panel = page ? panel_of_variable(name) : 0;
    if (!page || !panel || seen.count({page, panel})) continue;
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS] = {};
    if ((st = nc_inq_varndims(nc, v, &ndims)) != NC_NOERR || (st = nc_inq_vardimid(nc, v, dims)) != NC_NOERR) break;
    std::size_t nlon = 0, nlat = 0;
    // Longitude must be the last dimension and latitude the one before it, so zonal means (no
    // longitude dimension) are passed over; the pair is not marked seen, so a later variable of
    // the same panel can still be taken.
    if (ndims < 2 || !longitude_dim(nc, dims[ndims - 1], nlon) || !latitude_dim(nc, dims[ndims - 2], nlat)) continue;
    // Any dimension before latitude (the period's time) holds one value.
    bool single = true;
    // For example (time 1, lat, lon) passes while (time 12, lat, lon) is skipped.
    for (int d = 0; d + 2 < ndims; ++d) {
      std::size_t len = 0;
      single = single && nc_inq_dimlen(nc, dims[d], &len) == NC_NOERR && len == 1;
    }
    if (!single || nlon == 0 || nlat == 0) continue;
    seen.insert({page, panel});

    TwinField f;
    f.page = page;
    f.panel = panel;
    f.variable = name;
    f.long_name = text_att(nc, v, "long_name");
    f.title = panel_title_parts(f.long_name);
    f.expression = text_att(nc, v, "expression");
    f.units = text_att(nc, v, "units");
    if (f.units.empty()) f.units = text_att(nc, v, "markup_units");
    f.area_means = text_att(nc, v, "area_means");
    f.statistics = text_att(nc, v, "statistics");
    f.nlon = static_cast<int>(nlon);
    f.nlat = static_cast<int>(nlat);
    // With every leading dimension of length 1 the variable holds exactly nlon * nlat values,
    // which nc_get_var_double reads, converted to double.
    f.values.resize(nlon * nlat);
    if ((st = nc_get_var_double(nc, v, f.values.data())) != NC_NOERR) break;
    double fill = NC_FILL_DOUBLE;
    nc_type type = NC_NAT;
    std::size_t len = 0;
    // Only a single-valued _FillValue is used; otherwise the netCDF default double fill value
    // stands.
    const bool has_fill = nc_inq_att(nc, v, "_FillValue", &type, &len) == NC_NOERR && len == 1 &&
                          nc_get_att_double(nc, v, "_FillValue", &fill) == NC_NOERR;
    if (!has_fill) fill = NC_FILL_DOUBLE;
    for (double& x : f.values)
      if (x == fill || !std::isfinite(x)) x = std::numeric_limits<double>::quiet_NaN();
    out.pages[page].push_back(std::move(f));
  }
  // Any netCDF error after opening discards every page read so far; readable stays false.
  if (st != NC_NOERR) {
    out.why = nc_strerror(st);
    out.pages.clear();
  } else {
    out.readable = true;
    // Panels in panel order (the file holds them so; a file written otherwise is put right).
    for (auto& [page, fields] : out.pages)
      std::stable_sort(fields.begin(), fields.end(),
                       [](const TwinField& a, const TwinField& b) { return a.panel < b.panel; });
  }
  // Reached on both paths, including the early breaks, so the file is always closed after a
  // successful open.
  nc_close(nc);
  return out;
}

}  // namespace vantor::plot
