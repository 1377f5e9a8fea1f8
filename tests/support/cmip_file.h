// Test helper: a small file as CMIP runs store them, read by its coordinates.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantor::test {

struct CmipVariable {
  std::string name, units;
  std::function<double(int i, int j)> value;  // column i (from longitude 0 eastward), row j (south to north), 0-based
  bool fixed = false;                         // no time axis (like sftlf or orog)
};

// Writes `path`: a regular nlon x nlat grid of cell centres (first column on
// longitude 0, rows from the south pole), one monthly sample (mid-January
// 2000, "days since 1850-01-01", standard calendar, with bounds) and the
// variables, each over (time, lat, lon) or, fixed, over (lat, lon), as
// doubles with a _FillValue of 1e20. Throws std::runtime_error naming the
// file and the library's error text on failure.
void write_cmip_file(const std::string& path, const std::vector<CmipVariable>& vars, int nlon = 96, int nlat = 48);

}  // namespace vantor::test
