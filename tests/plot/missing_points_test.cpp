// Tests of the points a plot-file field leaves blank because they hold its source's missing-value flag.
#include "plot/missing_points.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plot/plot_file_reader.h"
#include "plot/plotted_quantity.h"
#include "plot_fixture.h"
#include "support/temp_dir.h"

namespace vantor::plot {
namespace {

using test::FixturePanel;
using test::panel_of;

TEST(MissingPoints, ScaledFlagTable) {
  struct Case {
    double flag, anorm;
    std::int32_t want;
  };
  const Case cases[] = {
      {-200.0, 4.0, -800},           // CRU field whose flag sets the scale: trunc(999.4 / 200) = 4
      {-200.0, 0.9994, -200},        // -199.88
      {-200.0, 0.0125, -3},          // -2.5: halves away from zero, as the file rounds
      {999.0, 1.0, 999},             // PRECIPI outside its mask
      {-1.0e20, 0.9994e-17, -999},   // a failed read sets the scale: it stands alone at -999
      {-200.0, 0.9994e-17, kBlank},  // scaled to 0: cannot be told from a zero value
      {-1.0e20, 4.0, kBlank},        // far beyond any cell: no point can hold it
      {-1.0e20, 1.0e-14, kBlank},    // -100000 does not fit five columns
  };
  for (const Case& c : cases) EXPECT_EQ(scaled_flag(c.flag, c.anorm), c.want) << c.flag << " * " << c.anorm;
}

// The quantities of every panel of a file, as the renderer evaluates them.
std::vector<PlottedQuantity> quantities(const std::vector<FixturePanel>& panels) {
  vantor::test::TempDir dir;
  const std::string path = dir.file("data_gcm");
  test::write_text(path, test::plot_file_text(panels));
  auto b = std::make_unique<PanelBlock>();
  PlotFileReader r;
  r.open(path);
  std::vector<PlottedQuantity> out;
  while (r.next(*b)) {
    compile_plotted(*b, path, 1, static_cast<int>(out.size()) + 1);
    out.emplace_back();
    evaluate_plotted(*b, out.back());
  }
  return out;
}

// `flag` in the west half (i <= 4) of an 8 x 4 field, i + 10 j elsewhere.
FixturePanel flagged_west(const std::string& name, double flag) {
  return panel_of([=](int i, int j) { return i <= 4 ? flag : i + 10.0 * j; }, 8, 4, name);
}

// Columns as the file stores them: i = 5..8 first, then 1..4.
bool west_point(int p) { return p % 8 >= 4; }

TEST(MissingPoints, SourceFlagsAreBlankOnlyUnderTheirSourcesNames) {
  struct Case {
    std::string name;
    double flag;
    bool blank;
  };
  const std::vector<Case> cases = {
      {"CRUTOBS", -200.0, true},  // the observed climatology (CRU_TOBS as the plot file names it)
      {"CRUPOBS", -200.0, true},  // another CRU field
      {"TS", -200.0, false},      // a value of -200 in any other field is a value
      {"TCRUCD", -200.0, false},  // "CRU" inside the name is not its start
      {"PRECIPI", 999.0, true},   // outside its land points
      {"PRECIP", 999.0, false},   // 999 in another field is a value
      {"CRUTOBS", 999.0, false},  // not CRU's flag
  };
  std::vector<FixturePanel> panels;
  for (const Case& c : cases) panels.push_back(flagged_west(c.name, c.flag));
  const std::vector<PlottedQuantity> q = quantities(panels);
  ASSERT_EQ(q.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name + " holding " + std::to_string(c.flag));
    const double s = c.flag == 999.0 ? 1.0 : 4.0;  // the fixture's scale: 999.4 / |flag|, truncated
    if (c.blank) {
      EXPECT_EQ(q[k].nvalid, 16);
      for (int p = 0; p < 32; ++p) EXPECT_EQ(q[k].valid[static_cast<std::size_t>(p)], west_point(p) ? 0 : 1) << p;
      // The range is that of the data points alone: 5 + 10 .. 8 + 40.
      EXPECT_DOUBLE_EQ(q[k].vmin, 1.0001 * std::round(15.0 * s) / s);
      EXPECT_DOUBLE_EQ(q[k].vmax, 1.0001 * std::round(48.0 * s) / s);
    } else {
      EXPECT_EQ(q[k].nvalid, 32);
      const double flag = 1.0001 * std::round(c.flag * s) / s;
      EXPECT_DOUBLE_EQ(c.flag < 0 ? q[k].vmin : q[k].vmax, flag);
    }
  }
}

TEST(MissingPoints, FlaggedPointsAreBlankInsideExpressions) {
  // CRU_TOBS minus a model field: where the observations have no value the
  // difference has none either.
  FixturePanel p = flagged_west("CRUTOBS", -200.0);
  test::FixtureField ts;
  ts.name = "TS";
  ts.values.assign(32, 10.0);
  p.fields.push_back(ts);
  p.expr = "CRUTOBS-TS";
  const std::vector<PlottedQuantity> q = quantities({p});
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].nvalid, 16);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(q[0].valid[static_cast<std::size_t>(k)], west_point(k) ? 0 : 1) << k;
  EXPECT_NEAR(q[0].vmin, 15.0 - 10.0, 0.01);
}

TEST(MissingPoints, FailedReadPointsAreBlankWhereTheyStandAlone) {
  // A failed read sets the scale (anorm about 1e-17): it is -999 and every
  // other value rounds to 0, which stays a value.
  FixturePanel failed = flagged_west("TS", -1.0e20);
  // A CRU field holding a failed read besides its own flag: the flag scales to
  // 0 like the data, so it cannot be told apart and is not blanked.
  FixturePanel cru = panel_of([](int i, int) { return i == 1 ? -1.0e20 : i == 2 ? -200.0 : 5.0; }, 8, 4, "CRUTOBS");
  const std::vector<PlottedQuantity> q = quantities({failed, cru});
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].nvalid, 16);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(q[0].valid[static_cast<std::size_t>(k)], west_point(k) ? 0 : 1) << k;
  EXPECT_EQ(q[0].vmin, 0.0);
  EXPECT_EQ(q[0].vmax, 0.0);
  EXPECT_EQ(q[1].nvalid, 28);
}

}  // namespace
}  // namespace vantor::plot
