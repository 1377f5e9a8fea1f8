// Writes netCDF history files for tests through the netCDF C library.
#include "support/history_writer.h"

#include <netcdf.h>

#include <stdexcept>
#include <vector>

#include "support/nc_builder.h"

namespace vantor::test {

// The whole description is checked before anything is created, so an invalid one leaves any file
// at `path` untouched.
void write_history(const std::string& path, const HistoryDesc& d) {
  if (d.nlon < 1 || d.nlat < 1) throw std::invalid_argument("write_history: empty grid");
  const bool has_lev = !d.levels.empty();
  for (const auto& v : d.vars) {
    if (!v.value) throw std::invalid_argument("write_history: variable " + v.name + " has no value");
    if (v.shape == Shape::Levels && !has_lev) {
      throw std::invalid_argument("write_history: variable " + v.name + " needs levels");
    }
  }
  // Any existing file is replaced; the format bits choose CDF-1, 64-bit offset or CDF-5.
  NcBuilder f(path, NC_CLOBBER | d.format);
  const auto nlon = static_cast<std::size_t>(d.nlon), nlat = static_cast<std::size_t>(d.nlat);
  const int dlon = f.dim("lon", nlon);
  const int dlat = f.dim("lat", nlat);
  // -1 marks the absent level dimension and variable; they are used only when has_lev is true.
  const int dlev = has_lev ? f.dim("lev", d.levels.size()) : -1;
  // An empty `times` gives length 0, which the library takes as NC_UNLIMITED, the same value as a
  // record dimension.
  const int dtim = f.dim("time", d.unlimited_time ? NC_UNLIMITED : d.times.size());
  const int vlev = has_lev ? f.var("lev", NC_FLOAT, {dlev}) : -1;
  const int vtim = f.var("time", NC_FLOAT, {dtim});
  if (d.time_units) f.text(vtim, "units", *d.time_units);
  if (d.time_calendar) f.text(vtim, "calendar", *d.time_calendar);
  int vbnd = -1;
  std::vector<std::size_t> bnd_count;
  if (d.time_bounds) {
    const TimeBoundsDesc& b = *d.time_bounds;
    f.text(vtim, "bounds", b.name);
    if (b.write_variable) {
      std::vector<int> dims;
      for (const auto& [name, len] : b.dims) {
        int id = dtim;
        // "time" maps to the time dimension. Any other name is reused when the root group already
        // has it (lon, lat, lev or one from an earlier entry), otherwise it is defined with `len`.
        if (name != "time" && nc_inq_dimid(f.root(), name.c_str(), &id) != NC_NOERR) id = f.dim(name, len);
        dims.push_back(id);
        // The write count for a "time" entry is the number of samples, not the placeholder length
        // in `dims`.
        bnd_count.push_back(name == "time" ? d.times.size() : len);
      }
      vbnd = f.var(b.name, b.type, dims);
      if (b.units) f.text(vbnd, "units", *b.units);
    }
  }
  if (d.title) f.text(NC_GLOBAL, "title", *d.title);
  std::vector<int> ids;
  for (const auto& v : d.vars) {
    std::vector<int> dims;
    // Dimensions are listed slowest first: time, then lev, then lat and lon.
    if (v.shape != Shape::Fixed) dims.push_back(dtim);
    if (v.shape == Shape::Levels) dims.push_back(dlev);
    dims.push_back(dlat);
    dims.push_back(dlon);
    const int id = f.var(v.name, v.type, dims);
    if (v.units) f.text(id, "units", *v.units);
    // Each numeric attribute is stored as its own external type, converted from double by the
    // library.
    for (const auto& a : v.attrs) f.number(id, a.name, a.type, a.values);
    ids.push_back(id);
  }

  if (has_lev) f.values(vlev, d.levels);
  // A record "time" is left without values (fill values only): the files of
  // the tests that use one have always been so.
  if (!d.times.empty() && !d.unlimited_time) f.values(vtim, d.times);
  // Bounds are written only when the variable was defined and values were given; the slab covers
  // every dimension from index 0.
  if (vbnd >= 0 && !d.time_bounds->values.empty()) {
    f.values(vbnd, std::vector<std::size_t>(bnd_count.size(), 0), bnd_count, d.time_bounds->values);
  }
  const int ntim = static_cast<int>(d.times.size());
  const int nlev = has_lev ? static_cast<int>(d.levels.size()) : 1;
  for (std::size_t n = 0; n < d.vars.size(); ++n) {
    const auto& v = d.vars[n];
    // A Fixed field has one sample, and a field without levels has one level.
    const int tcount = v.shape == Shape::Fixed ? 1 : ntim;
    const int kcount = v.shape == Shape::Levels ? nlev : 1;
    std::vector<double> all;
    // The loops are 1-based with i innermost, so values land in file order. For example, with nlon
    // = 2, nlat = 1 and two times, the order is (1,1,1,1), (2,1,1,1), (1,1,1,2), (2,1,1,2).
    for (int t = 1; t <= tcount; ++t) {
      for (int k = 1; k <= kcount; ++k) {
        for (int j = 1; j <= d.nlat; ++j) {
          for (int i = 1; i <= d.nlon; ++i) all.push_back(v.value(i, j, k, t));
        }
      }
    }
    std::vector<std::size_t> count;
    if (v.shape != Shape::Fixed) count.push_back(static_cast<std::size_t>(tcount));
    if (v.shape == Shape::Levels) count.push_back(static_cast<std::size_t>(kcount));
    count.push_back(nlat);
    count.push_back(nlon);
    // With no times, a timed field has no values and nothing is written. Under a record time
    // dimension, this write extends it to ntim records.
    if (!all.empty()) f.values(ids[n], std::vector<std::size_t>(count.size(), 0), count, std::move(all));
  }
  f.close();
}

std::vector<double> monthly_times() {
  return {15.5, 45, 74.5, 105, 135.5, 166, 196.5, 227.5, 258, 288.5, 319, 349.5};
}

// For example, lengths {31, 28} from 0 give {0, 31, 31, 59}: each upper bound is the next lower
// one.
std::vector<double> contiguous_bounds(const std::vector<double>& lengths, double first) {
  std::vector<double> b;
  for (double len : lengths) {
    b.push_back(first);
    first += len;
    b.push_back(first);
  }
  return b;
}

// For n of zero or less the result is empty.
std::vector<double> even_times(int n, double first, double step) {
  std::vector<double> t;
  for (int k = 0; k < n; ++k) t.push_back(first + step * k);
  return t;
}

}  // namespace vantor::test
