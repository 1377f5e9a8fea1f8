// Tests of the hand-made plot files themselves: the exact line layout of a panel block.
#include <gtest/gtest.h>

#include <string>

#include "plot_fixture.h"

namespace vantor::plot::test {
namespace {

TEST(FixtureFile, PanelBlockHasTheDocumentedLineCount) {
  FixturePanel p = panel_of([](int i, int j) { return i + 0.5 * j; });
  p.fields.push_back(p.fields[0]);
  p.fields[1].name = "TSO";
  const std::vector<std::string> lines = panel_lines(p);
  // 6 + m (nlat + 2) + 9 lines for m names.
  EXPECT_EQ(lines.size(), 6u + 2u * (48u + 2u) + 9u);
  EXPECT_EQ(lines[2], "nlon=  96  nlat=  48  ipole= 0  npanel=   1  nname=   2  nhead=6  nterm=9");
  // amax = 120, s = 999.4 / 120 truncated = 8.
  EXPECT_EQ(lines[6], "real TS(  96,  48), anorm   anorm= 0.80000000E+01   readf TS '(i5)'");
  // The first value of a row is longitude 49: 8 * 49.5 = 396.
  EXPECT_EQ(lines[7].substr(0, 10), "  396  404");
  EXPECT_EQ(lines[7].size(), 96u * 5u);
  EXPECT_EQ(lines[55], "TS= 1.0001*TS/anorm #");
}

}  // namespace
}  // namespace vantor::plot::test
