// Test helper: writes a netCDF twin (data_gcm.nc) by hand, in the layout
// vantor's twin has: p<page>_<panel>_<name>(time, lat, lon) with _FillValue,
// long_name, units and expression, each with a zonal-mean companion.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vantor::plot::test {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct TwinFixtureField {
  int page = 1;
  int panel = 1;
  std::string name = "TS";
  std::string title = "MODERN CONTROL.   field: TS   mon: JAN   lev: 1( 500)";
  std::string units = "degC";
  std::string expression;  // empty: the name
  int nlon = 96;
  int nlat = 48;
  std::vector<double> values;  // nlon * nlat, rows south to north; NaN: no value (written as _FillValue)
};

// A field whose value at 0-based column i and row j (from the south) is f(i, j).
TwinFixtureField twin_field(int page, int panel, const std::string& name, const std::string& run,
                            const std::function<double(int, int)>& f, int nlon = 96, int nlat = 48);

void write_twin_fixture(const std::string& path, const std::vector<TwinFixtureField>& fields);

}  // namespace vantor::plot::test
