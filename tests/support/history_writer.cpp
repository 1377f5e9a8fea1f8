// Writes netCDF history files for tests through the netCDF C library.
#include "support/history_writer.h"

#include <netcdf.h>

#include <stdexcept>
#include <vector>

namespace vantor::test {

namespace {

void check(int status, const std::string& path, const char* what) {
  if (status != NC_NOERR) {
    throw std::runtime_error("write_history " + path + ": " + what + ": " + nc_strerror(status));
  }
}

}  // namespace

void write_history(const std::string& path, const HistoryDesc& d) {
  if (d.nlon < 1 || d.nlat < 1) throw std::invalid_argument("write_history: empty grid");
  const bool has_lev = !d.levels.empty();
  for (const auto& v : d.vars) {
    if (!v.value) throw std::invalid_argument("write_history: variable " + v.name + " has no value");
    if (v.shape == Shape::Levels && !has_lev) {
      throw std::invalid_argument("write_history: variable " + v.name + " needs levels");
    }
  }
  int ncid = 0;
  check(nc_create(path.c_str(), NC_CLOBBER | d.format, &ncid), path, "create");
  int dlon = 0, dlat = 0, dlev = -1, dtim = 0;
  check(nc_def_dim(ncid, "lon", static_cast<size_t>(d.nlon), &dlon), path, "lon");
  check(nc_def_dim(ncid, "lat", static_cast<size_t>(d.nlat), &dlat), path, "lat");
  if (has_lev) check(nc_def_dim(ncid, "lev", d.levels.size(), &dlev), path, "lev");
  check(nc_def_dim(ncid, "time", d.unlimited_time ? NC_UNLIMITED : d.times.size(), &dtim), path, "time");
  int vlev = -1, vtim = 0;
  if (has_lev) check(nc_def_var(ncid, "lev", NC_FLOAT, 1, &dlev, &vlev), path, "lev variable");
  check(nc_def_var(ncid, "time", NC_FLOAT, 1, &dtim, &vtim), path, "time variable");
  auto text_att = [&](int vid, const char* name, const std::string& value) {
    check(nc_put_att_text(ncid, vid, name, value.size(), value.data()), path, name);
  };
  if (d.time_units) text_att(vtim, "units", *d.time_units);
  if (d.time_calendar) text_att(vtim, "calendar", *d.time_calendar);
  int vbnd = -1;
  if (d.time_bounds) {
    const TimeBoundsDesc& b = *d.time_bounds;
    text_att(vtim, "bounds", b.name);
    if (b.write_variable) {
      std::vector<int> dims;
      for (const auto& [name, len] : b.dims) {
        int id = dtim;
        if (name != "time" && nc_inq_dimid(ncid, name.c_str(), &id) != NC_NOERR) {
          check(nc_def_dim(ncid, name.c_str(), len, &id), path, name.c_str());
        }
        dims.push_back(id);
      }
      check(nc_def_var(ncid, b.name.c_str(), b.type, static_cast<int>(dims.size()), dims.data(), &vbnd), path,
            b.name.c_str());
      if (b.units) text_att(vbnd, "units", *b.units);
    }
  }
  if (d.title) {
    check(nc_put_att_text(ncid, NC_GLOBAL, "title", d.title->size(), d.title->data()), path, "title");
  }
  std::vector<int> ids;
  for (const auto& v : d.vars) {
    int dims[4];
    int nd = 0;
    if (v.shape != Shape::Fixed) dims[nd++] = dtim;
    if (v.shape == Shape::Levels) dims[nd++] = dlev;
    dims[nd++] = dlat;
    dims[nd++] = dlon;
    int id = 0;
    check(nc_def_var(ncid, v.name.c_str(), v.type, nd, dims, &id), path, v.name.c_str());
    if (v.units) check(nc_put_att_text(ncid, id, "units", v.units->size(), v.units->data()), path, "units");
    for (const auto& a : v.attrs) {
      check(nc_put_att_double(ncid, id, a.name.c_str(), a.type, a.values.size(), a.values.data()), path,
            a.name.c_str());
    }
    ids.push_back(id);
  }
  check(nc_enddef(ncid), path, "enddef");

  if (has_lev) {
    std::vector<float> lev(d.levels.begin(), d.levels.end());
    check(nc_put_var_float(ncid, vlev, lev.data()), path, "lev values");
  }
  if (!d.times.empty()) {
    std::vector<float> tim(d.times.begin(), d.times.end());
    check(nc_put_var_float(ncid, vtim, tim.data()), path, "time values");
  }
  if (vbnd >= 0 && !d.time_bounds->values.empty()) {
    size_t start[NC_MAX_VAR_DIMS] = {}, count[NC_MAX_VAR_DIMS] = {};
    size_t k = 0;
    for (const auto& [name, len] : d.time_bounds->dims) count[k++] = name == "time" ? d.times.size() : len;
    check(nc_put_vara_double(ncid, vbnd, start, count, d.time_bounds->values.data()), path, "time bounds");
  }
  const int ntim = static_cast<int>(d.times.size());
  const int nlev = has_lev ? static_cast<int>(d.levels.size()) : 1;
  std::vector<float> slice(static_cast<size_t>(d.nlon) * static_cast<size_t>(d.nlat));
  std::vector<double> wide(slice.size());  // stored values of variables of other types
  for (size_t n = 0; n < d.vars.size(); ++n) {
    const auto& v = d.vars[n];
    const int tcount = v.shape == Shape::Fixed ? 1 : ntim;
    const int kcount = v.shape == Shape::Levels ? nlev : 1;
    for (int t = 1; t <= tcount; ++t) {
      for (int k = 1; k <= kcount; ++k) {
        for (int j = 1; j <= d.nlat; ++j) {
          for (int i = 1; i <= d.nlon; ++i) {
            const double x = v.value(i, j, k, t);
            const auto p = static_cast<size_t>(i - 1 + d.nlon * (j - 1));
            if (v.type == NC_FLOAT) slice[p] = static_cast<float>(x);
            wide[p] = x;
          }
        }
        size_t start[4], count[4];
        int nd = 0;
        if (v.shape != Shape::Fixed) {
          start[nd] = static_cast<size_t>(t - 1);
          count[nd++] = 1;
        }
        if (v.shape == Shape::Levels) {
          start[nd] = static_cast<size_t>(k - 1);
          count[nd++] = 1;
        }
        start[nd] = 0;
        count[nd++] = static_cast<size_t>(d.nlat);
        start[nd] = 0;
        count[nd++] = static_cast<size_t>(d.nlon);
        check(v.type == NC_FLOAT ? nc_put_vara_float(ncid, ids[n], start, count, slice.data())
                                 : nc_put_vara_double(ncid, ids[n], start, count, wide.data()),
              path, v.name.c_str());
      }
    }
  }
  check(nc_close(ncid), path, "close");
}

std::vector<double> monthly_times() {
  return {15.5, 45, 74.5, 105, 135.5, 166, 196.5, 227.5, 258, 288.5, 319, 349.5};
}

std::vector<double> contiguous_bounds(const std::vector<double>& lengths, double first) {
  std::vector<double> b;
  for (double len : lengths) {
    b.push_back(first);
    first += len;
    b.push_back(first);
  }
  return b;
}

std::vector<double> even_times(int n, double first, double step) {
  std::vector<double> t;
  for (int k = 0; k < n; ++k) t.push_back(first + step * k);
  return t;
}

}  // namespace vantor::test
