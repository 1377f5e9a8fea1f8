// Test helper: writes plot files (data_gcm) by hand, in the exact layout the panel output uses.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantor::plot::test {

// A value the fixture writes as -9999 (a blanked point).
inline constexpr double kHole = std::numeric_limits<double>::quiet_NaN();

struct FixtureField {
  std::string name = "TS";
  // nlon * nlat values in field order: i from longitude 0 eastward fastest,
  // rows from the south. kHole marks a blanked point.
  std::vector<double> values;
};

struct FixturePanel {
  std::string title = "MODERN CONTROL.   field: TS   mon: JAN   lev: 1( 500)";
  std::string subtitle = "globe=  14.000 ocn=  15.000 land=  10.000 range= -40.000  30.000";
  std::string subtitle2;  // blank when empty
  int nlon = 96;
  int nlat = 48;
  int ipole = 0;
  int npanel = 1;
  std::string contour1, contour2, contour3 = "iworld=101";
  std::vector<FixtureField> fields;
  std::string expr;  // empty: the first field's name
  std::string units = "@S@o@N@C";
  // The zonal-mean axis as written; by default one unit beyond the means.
  std::optional<double> zmin, zmax;
};

// A panel of one field TS whose value is f(i, j) (1-based i from longitude 0, j from the south).
FixturePanel panel_of(const std::function<double(int, int)>& f, int nlon = 96, int nlat = 48,
                      const std::string& name = "TS");

// The lines of one panel block (without the file's closing "end").
std::vector<std::string> panel_lines(const FixturePanel& p);

// A whole plot file: the blocks, then "end" unless `end` is false.
std::string plot_file_text(const std::vector<FixturePanel>& panels, bool end = true);

// Lines of a text, and the text of lines (each followed by a newline).
std::vector<std::string> split_lines(const std::string& text);
std::string join_lines(const std::vector<std::string>& lines);

void write_text(const std::string& path, const std::string& text);

}  // namespace vantor::plot::test
