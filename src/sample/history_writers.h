// Writing a sample run's history: the netCDF form and the model's own form.
#pragma once

#include <mutex>
#include <string>

#include "sample/history_variables.h"

namespace vantor::sample {

// One history: every variable of `set`, twelve monthly samples of `months`.
struct HistoryContent {
  const SampleGrid& grid;
  const RunMonths& months;
  std::string title;
  unsigned set;
  // Held around the netCDF library's calls (the library is not thread-safe);
  // none when only one thread writes.
  std::mutex* library_lock = nullptr;
};

// Time of each monthly sample (days of a 365-day year, mid-month) and the
// units of that time.
inline constexpr const char* kTimeUnits = "days since 1990-01-01 00:00:00";

// The netCDF form (classic format): dimensions lon, lat, [lev], [minmax],
// time and nbnd; coordinate variables lon, lat (degrees), lev (sigma), time
// (mid-month days, with month-long bounds in time_bnds); every field in
// single precision, (time, [lev|minmax,] lat, lon). The values are computed
// first, then written under a temporary name that is renamed when complete.
// Fatal on an output error.
void write_netcdf_history(const std::string& path, const HistoryContent& h);

// The model's own form (converted by hist2cdf): the same grid, levels, times,
// title and variables (no minmax variables).
void write_model_form_history(const std::string& path, const HistoryContent& h);

}  // namespace vantor::sample
