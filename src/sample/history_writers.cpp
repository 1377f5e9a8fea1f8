// Writers of the sample histories in netCDF and in the model's own form.
#include "sample/history_writers.h"

#include <netcdf.h>

#include <cstdio>
#include <vector>

#include "history/model_form.h"
#include "sample/atmosphere_column.h"
#include "sample/netcdf_writer.h"
#include "text/fatal.h"

namespace vantor::sample {

namespace {

std::vector<float> month_times() {
  std::vector<float> t(12);
  for (int k = 1; k <= 12; ++k) t[static_cast<std::size_t>(k - 1)] = static_cast<float>(mid_month_day(k));
  return t;
}

std::vector<float> level_values() {
  std::vector<float> lev;
  for (double s : sigma_levels()) lev.push_back(static_cast<float>(s));
  return lev;
}

}  // namespace

// All values are computed before the library lock is taken, so the lock covers only the netCDF
// calls, the rename and the release. The two flags record whether any variable needs the lev or
// the minmax dimension; neither dimension is defined otherwise.
void write_netcdf_history(const std::string& path, const HistoryContent& h) {
  const SampleGrid& g = h.grid;
  const auto vars = variables_of(h.set);
  bool levels = false, minmax = false;
  for (const auto* v : vars) {
    levels = levels || v->shape == VarShape::Levels;
    minmax = minmax || v->shape == VarShape::MinMax;
  }
  // Every value first, in file order: variable, month, slice.
  const std::size_t n = static_cast<std::size_t>(g.points());
  std::vector<std::vector<float>> values(vars.size());
  for (std::size_t k = 0; k < vars.size(); ++k) {
    const auto* v = vars[k];
    const int nslice = slices_per_month(v->shape);
    values[k].resize(n * 12 * static_cast<std::size_t>(nslice));
    for (int t = 0; t < 12; ++t) {
      for (int l = 1; l <= nslice; ++l) {
        // The slice offset is (month × slices + slice index) × points. For a Levels variable (18
        // slices), month t=1 and level 3 give (18 + 2) × n = 20n. This matches the (time, lev,
        // lat, lon) order of the variable defined below.
        const std::size_t at = (static_cast<std::size_t>(t) * static_cast<std::size_t>(nslice) + static_cast<std::size_t>(l - 1)) * n;
        v->fill(SliceArgs{g, h.months[static_cast<std::size_t>(t)], l}, values[k].data() + at);
      }
    }
  }

  // The lock stays empty when no library lock is given. Otherwise it is held until the function
  // returns.
  std::unique_lock<std::mutex> lock;
  if (h.library_lock) lock = std::unique_lock<std::mutex>(*h.library_lock);
  // The data go to "<path>.part" first, so the file at path appears only after close has
  // succeeded.
  const std::string tmp = path + ".part";
  NcFile f(tmp);
  f.create();
  const int dlon = f.dim("lon", static_cast<std::size_t>(g.nlon));
  const int dlat = f.dim("lat", static_cast<std::size_t>(g.nlat));
  // A value of -1 marks an unused dimension. It is only read for variables of the matching shape,
  // and such variables exist exactly when the flag is set.
  const int dlev = levels ? f.dim("lev", kLevels) : -1;
  const int dmm = minmax ? f.dim("minmax", 2) : -1;
  const int dtime = f.dim("time", 12);
  const int dbnd = f.dim("nbnd", 2);

  const int vlon = f.var("lon", NC_DOUBLE, {dlon});
  f.text(vlon, "long_name", "longitude");
  f.text(vlon, "units", "degrees_east");
  const int vlat = f.var("lat", NC_DOUBLE, {dlat});
  f.text(vlat, "long_name", "latitude");
  f.text(vlat, "units", "degrees_north");
  int vlev = -1;
  if (levels) {
    vlev = f.var("lev", NC_FLOAT, {dlev});
    f.text(vlev, "long_name", "sigma at layer midpoints");
    f.text(vlev, "units", "level");
    f.text(vlev, "positive", "down");
  }
  const int vtime = f.var("time", NC_FLOAT, {dtime});
  f.text(vtime, "long_name", "time");
  f.text(vtime, "units", kTimeUnits);
  f.text(vtime, "calendar", "noleap");
  f.text(vtime, "bounds", "time_bnds");
  // time_bnds holds one start/end pair per month in days. It is filled from kMonthDays after
  // enddef.
  const int vbnd = f.var("time_bnds", NC_FLOAT, {dtime, dbnd});
  f.text(NC_GLOBAL, "title", h.title);
  f.text(NC_GLOBAL, "source", "vantor-sample: a synthetic climate for trying vantor");

  std::vector<int> ids;
  for (const auto* v : vars) {
    std::vector<int> dims{dtime};
    if (v->shape == VarShape::Levels) dims.push_back(dlev);
    if (v->shape == VarShape::MinMax) dims.push_back(dmm);
    dims.push_back(dlat);
    dims.push_back(dlon);
    // The dimension order time, then lev or minmax, then lat, lon must match the layout built into
    // values[k].
    const int id = f.var(v->name, NC_FLOAT, dims);
    f.text(id, "units", v->units);
    ids.push_back(id);
  }
  // Leaving define mode must come before any nc_put_var call.
  f.enddef();

  f.check(nc_put_var_double(f.id(), vlon, g.lon.data()), "lon");
  f.check(nc_put_var_double(f.id(), vlat, g.lat.data()), "lat");
  if (levels) {
    const auto lev = level_values();
    f.check(nc_put_var_float(f.id(), vlev, lev.data()), "lev");
  }
  const auto times = month_times();
  f.check(nc_put_var_float(f.id(), vtime, times.data()), "time");
  // Each month's bounds are its start and the running total of days. For example, with 31 and 28
  // days the pairs are (0, 31) and (31, 59).
  std::vector<float> bounds;
  double start = 0.0;
  for (int days : kMonthDays) {
    bounds.push_back(static_cast<float>(start));
    start += days;
    bounds.push_back(static_cast<float>(start));
  }
  f.check(nc_put_var_float(f.id(), vbnd, bounds.data()), "time_bnds");
  // ids, values and vars share one index, so variable k gets its own values.
  for (std::size_t k = 0; k < vars.size(); ++k) f.check(nc_put_var_float(f.id(), ids[k], values[k].data()), vars[k]->name);
  f.close();
  // If the rename fails, the complete ".part" file is left in place and Fatal is thrown.
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw Fatal(" *** Error: cannot rename " + tmp + " to " + path);
}

// No library lock is taken here. Minmax variables are skipped, and every other variable is filled
// in the same month-then-slice order as the netCDF form.
void write_model_form_history(const std::string& path, const HistoryContent& h) {
  const SampleGrid& g = h.grid;
  ModelForm form;
  form.nlon = g.nlon;
  form.nlat = g.nlat;
  form.time = month_times();
  form.title = h.title;
  const auto vars = variables_of(h.set);
  // lev is set if any Levels variable is present. Repeating the assignment gives the same values.
  for (const auto* v : vars) {
    if (v->shape == VarShape::Levels) form.lev = level_values();
  }
  const std::size_t n = static_cast<std::size_t>(g.points());
  for (const auto* v : vars) {
    if (v->shape == VarShape::MinMax) continue;
    ModelFormVar mv;
    mv.name = v->name;
    mv.units = v->units;
    mv.shape = v->shape == VarShape::Levels ? FormShape::Levels : FormShape::Surface;
    const int nslice = slices_per_month(v->shape);
    mv.data.resize(n * 12 * static_cast<std::size_t>(nslice));
    for (int t = 0; t < 12; ++t) {
      for (int l = 1; l <= nslice; ++l) {
        const std::size_t at = (static_cast<std::size_t>(t) * static_cast<std::size_t>(nslice) + static_cast<std::size_t>(l - 1)) * n;
        v->fill(SliceArgs{g, h.months[static_cast<std::size_t>(t)], l}, mv.data.data() + at);
      }
    }
    form.vars.push_back(std::move(mv));
  }
  write_model_form(path, form);
}

}  // namespace vantor::sample
