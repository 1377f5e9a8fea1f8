// Tests of one colour scale per quantity on a page, read from small plot files written here.
#include "plot/page_scales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plot/page_grouping.h"
#include "plot/plot_file_reader.h"
#include "plot_fixture.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor::plot {
namespace {

using test::FixtureField;
using test::FixturePanel;
using test::panel_of;

// A panel of `name` whose value runs from lo (west, south) to hi (east, north) on an 8 x 4 grid.
FixturePanel ramp(const std::string& name, double lo, double hi, const std::string& units = "@S@o@N@C") {
  FixturePanel p = panel_of([=](int i, int j) { return lo + (hi - lo) * ((i - 1) + 8.0 * (j - 1)) / 31.0; }, 8, 4, name);
  p.title = "MODERN CONTROL.   field: " + name + "   mon: JAN   lev: 1( 500)";
  p.units = units;
  return p;
}

// The panels as one page of a plot file, and the scales page_scales gives them.
std::vector<PanelScale> scales_of(std::vector<FixturePanel> panels) {
  for (std::size_t k = 0; k < panels.size(); ++k) {
    panels[k].npanel = static_cast<int>(panels.size());
    if (k > 0) panels[k].subtitle2 = "dmean=   0.000  rmsdf=   0.000  corr=   1.000";
  }
  vantor::test::TempDir dir;
  const std::string path = dir.file("data_gcm");
  test::write_text(path, test::plot_file_text(panels));
  auto block = std::make_unique<PanelBlock>();
  PageEntry page;
  page.nblocks = static_cast<int>(panels.size());
  try {
    return page_scales(path, page, 1, *block);
  } catch (const Fatal& e) {
    ADD_FAILURE() << e.joined();
    return {};
  }
}

bool same_levels(const ContourLevels& a, const ContourLevels& b) {
  if (a.nbands != b.nbands || a.diverging != b.diverging || a.interval != b.interval) return false;
  for (int k = 0; k <= a.nbands; ++k)
    if (a.edges[static_cast<std::size_t>(k)] != b.edges[static_cast<std::size_t>(k)]) return false;
  for (int k = 0; k < a.nbands; ++k) {
    const Rgb &x = a.colours[static_cast<std::size_t>(k)], &y = b.colours[static_cast<std::size_t>(k)];
    if (x.r != y.r || x.g != y.g || x.b != y.b) return false;
  }
  return true;
}

bool encloses(const ContourLevels& l, double lo, double hi) {
  return l.nbands > 0 && l.edges[0] <= lo && l.edges[static_cast<std::size_t>(l.nbands)] >= hi;
}

TEST(PageScales, PanelsOfOneQuantityShareTheirLevels) {
  // Two temperature panels far apart, a precipitation panel between them.
  const std::vector<PanelScale> s =
      scales_of({ramp("TS", -40.0, 5.0), ramp("PRECIP", 0.0, 8.0, "mm/day"), ramp("TS", 10.0, 30.0)});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(same_levels(s[0].levels, s[2].levels)) << "the same quantity has the same colours";
  EXPECT_TRUE(encloses(s[0].levels, -40.0, 30.0)) << "the levels cover the union of both panels";
  EXPECT_FALSE(s[0].levels.diverging);
  // Another quantity keeps levels of its own values, not widened by the temperatures.
  EXPECT_TRUE(encloses(s[1].levels, 0.0, 8.0));
  EXPECT_GE(s[1].levels.edges[0], 0.0);
  EXPECT_LE(s[1].levels.edges[static_cast<std::size_t>(s[1].levels.nbands)], 10.0);
  for (const PanelScale& p : s) EXPECT_TRUE(p.warning.empty()) << p.warning;
}

TEST(PageScales, FieldsInTheSameUnitsAreOneQuantity) {
  // A model's temperature beside an observed one: other names, the same units.
  const std::vector<PanelScale> s = scales_of({ramp("TS2", -45.0, 30.0), ramp("CRUTOBS", -46.0, 34.0)});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(same_levels(s[0].levels, s[1].levels));
  EXPECT_TRUE(encloses(s[0].levels, -46.0, 34.0));
}

TEST(PageScales, WithoutUnitsOnlyTheSameExpressionIsOneQuantity) {
  const std::vector<PanelScale> s =
      scales_of({ramp("WETA3", 0.0, 1.0, ""), ramp("NDVI", 0.0, 0.5, ""), ramp("WETA3", 0.2, 0.9, "")});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(same_levels(s[0].levels, s[2].levels));
  EXPECT_FALSE(same_levels(s[0].levels, s[1].levels));
  EXPECT_LT(s[1].levels.edges[static_cast<std::size_t>(s[1].levels.nbands)], 0.61);
}

TEST(PageScales, TheSameExpressionInOtherUnitsIsAnotherQuantity) {
  const std::vector<PanelScale> s = scales_of({ramp("TS", 0.0, 10.0, "K"), ramp("TS", 200.0, 300.0, "@S@o@N@C")});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_FALSE(same_levels(s[0].levels, s[1].levels));
  EXPECT_LE(s[0].levels.edges[static_cast<std::size_t>(s[0].levels.nbands)], 20.0);
}

TEST(PageScales, DifferencePanelsShareASymmetricScale) {
  // Differences TS-TSO: one mostly negative, one mostly positive; a plain TS panel beside them.
  auto diff = [](double shift) {
    FixturePanel p = panel_of([=](int i, int j) { return 10.0 + i + j; }, 8, 4, "TS");
    p.fields.push_back(FixtureField{"TSO", {}});
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 8; ++i) p.fields[1].values.push_back(10.0 + i + j - shift - 0.5 * i);
    p.expr = "TS-TSO";
    return p;
  };
  const std::vector<PanelScale> s = scales_of({diff(-6.0), ramp("TS", 0.0, 8.0), diff(2.0)});
  ASSERT_EQ(s.size(), 3u);
  // The differences: -6+0.5i (from -5.5 to -2) and 2+0.5i (2.5 to 6).
  const ContourLevels& d = s[0].levels;
  EXPECT_TRUE(d.diverging);
  EXPECT_TRUE(same_levels(d, s[2].levels));
  EXPECT_TRUE(encloses(d, -6.0, 6.0)) << "both panels' values lie inside the shared levels";
  ASSERT_GT(d.nbands, 0);
  EXPECT_EQ(d.edges[0], -d.edges[static_cast<std::size_t>(d.nbands)]) << "symmetric about zero";
  EXPECT_FALSE(s[1].levels.diverging);
  EXPECT_FALSE(same_levels(d, s[1].levels));
}

TEST(PageScales, CintIsKeptUnlessThePanelsOfAQuantityDisagree) {
  struct Case {
    const char* what;
    std::string cint1, cint2;
    double interval;  // 0: chosen from the values
    bool warns;
  };
  const Case cases[] = {
      {"one panel gives it", "cint=4", "", 4.0, false},
      {"both give the same", "cint=4", "cint=4", 4.0, false},
      {"they disagree", "cint=4", "cint=7", 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixturePanel a = ramp("TS", 0.0, 20.0), b = ramp("TS", 10.0, 40.0);
    a.contour1 = c.cint1;
    b.contour1 = c.cint2;
    const std::vector<PanelScale> s = scales_of({a, b});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(same_levels(s[0].levels, s[1].levels));
    EXPECT_TRUE(encloses(s[0].levels, 0.0, 40.0));
    if (c.interval > 0.0) EXPECT_EQ(s[0].levels.interval, c.interval);
    else EXPECT_EQ(s[0].levels.interval, 5.0) << "chosen for 0 to 40";
    EXPECT_EQ(!s[0].warning.empty(), c.warns) << s[0].warning;
  }
}

TEST(PageScales, APanelWithoutValuesDrawsNothingInItsGroup) {
  FixturePanel empty = panel_of([](int, int) { return test::kHole; }, 8, 4, "TS");
  empty.title = "MODERN CONTROL.   field: TS   mon: JAN   lev: 1( 500)";
  const std::vector<PanelScale> s = scales_of({ramp("TS", 0.0, 20.0), empty});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(encloses(s[0].levels, 0.0, 20.0));
  EXPECT_EQ(s[1].levels.nbands, 0);
}

// The grouping itself, on inputs without a file: the key, the kind of map and the union.
TEST(PageScales, GroupsByKeyAndKindOfMap) {
  const PanelScaleInput in[] = {
      {"TS|K", false, 0.0, 10, 1.0, 2.0},
      {"TS|K", true, 0.0, 10, -1.0, 3.0},  // the same expression drawn as a difference
      {"TS|K", false, 0.0, 10, 5.0, 9.0},
      {"TS|K", true, 0.0, 10, -7.0, 0.5},
  };
  const std::vector<PanelScale> s = shared_scales(in);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_TRUE(same_levels(s[0].levels, s[2].levels));
  EXPECT_TRUE(same_levels(s[1].levels, s[3].levels));
  EXPECT_FALSE(same_levels(s[0].levels, s[1].levels));
  EXPECT_TRUE(encloses(s[0].levels, 1.0, 9.0));
  EXPECT_TRUE(encloses(s[1].levels, -7.0, 7.0));
}

}  // namespace
}  // namespace vantor::plot
