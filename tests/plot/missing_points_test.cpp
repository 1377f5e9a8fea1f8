// Tests of the points a plot-file field leaves blank, decided from the data alone, and of keeping
// them out of the colour levels and the zonal-mean axis.
#include "plot/missing_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plot/land_mask_file.h"
#include "plot/panel_painter.h"
#include "plot/plot_file_reader.h"
#include "plot/plotted_quantity.h"
#include "plot/zonal_profile.h"
#include "plot_fixture.h"
#include "support/temp_dir.h"
#include "text/number_format.h"

namespace vantor::plot {
namespace {

using test::FixturePanel;
using test::kHole;
using test::panel_of;

TEST(MissingPoints, ScaledFlagTable) {
  struct Case {
    double flag, anorm;
    std::int32_t want;
  };
  const Case cases[] = {
      {-200.0, 4.0, -800},           // a value that sets the scale: trunc(999.4 / 200) = 4
      {-200.0, 0.9994, -200},        // -199.88
      {-200.0, 0.0125, -3},          // -2.5: halves away from zero, as the file rounds
      {999.0, 1.0, 999},             //
      {-1.0e20, 0.9994e-17, -999},   // a failed read sets the scale: it stands alone at -999
      {-200.0, 0.9994e-17, kBlank},  // scaled to 0: cannot be told from a zero value
      {-1.0e20, 4.0, kBlank},        // far beyond any cell: no point can hold it
      {-1.0e20, 1.0e-14, kBlank},    // -100000 does not fit five columns
  };
  for (const Case& c : cases) EXPECT_EQ(scaled_flag(c.flag, c.anorm), c.want) << c.flag << " * " << c.anorm;
  EXPECT_EQ(scaled_failed_read(0.9994e-17), -999);
  EXPECT_EQ(scaled_failed_read(4.0), kBlank);
}

// A panel as the renderer prepares it: its quantity, colour levels, zonal
// axis and the warnings it wrote.
struct Prepared {
  PlottedQuantity q;
  ContourLevels levels;
  ProfileAxis axis;
  std::string warnings;
};

std::vector<Prepared> prepare(const std::vector<FixturePanel>& panels) {
  vantor::test::TempDir dir;
  const std::string path = dir.file("data_gcm");
  test::write_text(path, test::plot_file_text(panels));
  auto b = std::make_unique<PanelBlock>();
  static const LandMask96 no_mask;
  auto painter = std::make_unique<PanelPainter>(no_mask);
  PlotFileReader r;
  r.open(path);
  std::vector<Prepared> out;
  while (r.next(*b)) {
    const int k = static_cast<int>(out.size()) + 1;
    compile_plotted(*b, path, 1, k);
    ::testing::internal::CaptureStdout();
    painter->prepare(*b, 1, k);
    Prepared& p = out.emplace_back();
    p.warnings = ::testing::internal::GetCapturedStdout();
    p.q = painter->quantity();
    p.levels = painter->levels();
    p.axis = painter->axis();
  }
  return out;
}

// `west` in the west half (i <= 4) of an 8 x 4 field, i + 10 j elsewhere.
FixturePanel west_is(const std::string& name, double west) {
  return panel_of([=](int i, int j) { return i <= 4 ? west : i + 10.0 * j; }, 8, 4, name);
}

// Columns as the file stores them: i = 5..8 first, then 1..4.
bool west_point(int p) { return p % 8 >= 4; }

void expect_same_levels(const ContourLevels& a, const ContourLevels& b) {
  ASSERT_EQ(a.nbands, b.nbands);
  EXPECT_EQ(a.diverging, b.diverging);
  for (int e = 0; e <= a.nbands; ++e)
    EXPECT_EQ(a.edges[static_cast<std::size_t>(e)], b.edges[static_cast<std::size_t>(e)]) << "edge " << e;
}

TEST(MissingPoints, BlankPointsComeFromTheDataWhateverTheName) {
  // Whatever a field is called, -9999 in the file is a point without data and
  // any other number is a value: the names of the sources that set flags of
  // their own (the CRU climatology's -200, 999 of PRECIPI) decide nothing.
  struct Case {
    std::string name;
    double west;  // kHole: written as -9999
    bool blank;
  };
  const std::vector<Case> cases = {
      {"TS", kHole, true},        {"CRUTOBS", kHole, true},  {"DCCCPR", kHole, true},
      {"PRECIPI", kHole, true},   {"TOCNDIF", kHole, true},  {"CRUTOBS", -200.0, false},
      {"DCCCPR", -200.0, false},  {"TS", -200.0, false},     {"PRECIPI", 999.0, false},
  };
  // Each panel, then its twin with the west holding 30, a value inside the
  // range of the others: where the west is blank, the twin's levels must be
  // the panel's own.
  std::vector<FixturePanel> panels;
  for (const Case& c : cases) {
    panels.push_back(west_is(c.name, c.west));
    panels.push_back(west_is(c.name, 30.0));
  }
  const std::vector<Prepared> got = prepare(panels);
  ASSERT_EQ(got.size(), 2 * cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const Prepared& p = got[2 * k];
    SCOPED_TRACE(c.name + " holding " + (c.blank ? std::string("-9999") : std::to_string(c.west)) + " in the west");
    EXPECT_TRUE(p.warnings.empty()) << p.warnings;
    if (c.blank) {
      EXPECT_EQ(p.q.nvalid, 16);
      for (int i = 0; i < 32; ++i) EXPECT_EQ(p.q.valid[static_cast<std::size_t>(i)], west_point(i) ? 0 : 1) << i;
      // The scale and the range are those of the data points alone, 5 + 10 ..
      // 8 + 40: s = trunc(999.4 / 48) = 20.
      EXPECT_DOUBLE_EQ(p.q.vmin, 1.0001 * 15.0);
      EXPECT_DOUBLE_EQ(p.q.vmax, 1.0001 * 48.0);
      expect_same_levels(p.levels, got[2 * k + 1].levels);
    } else {
      EXPECT_EQ(p.q.nvalid, 32);
      const double s = c.west == 999.0 ? 1.0 : 4.0;  // 999.4 / |value|, truncated
      const double value = 1.0001 * std::round(c.west * s) / s;
      EXPECT_DOUBLE_EQ(c.west < 0 ? p.q.vmin : p.q.vmax, value);
      EXPECT_LE(p.levels.edges[0], value);
      EXPECT_GE(p.levels.edges[static_cast<std::size_t>(p.levels.nbands)], value);
    }
  }
}

TEST(MissingPoints, BlankPointsAreBlankInsideExpressions) {
  // CRU_TOBS minus a model field: where the observations have no value the
  // difference has none either.
  FixturePanel p = west_is("CRUTOBS", kHole);
  test::FixtureField ts;
  ts.name = "TS";
  ts.values.assign(32, 10.0);
  p.fields.push_back(ts);
  p.expr = "CRUTOBS-TS";
  const std::vector<Prepared> got = prepare({p});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].q.nvalid, 16);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(got[0].q.valid[static_cast<std::size_t>(k)], west_point(k) ? 0 : 1) << k;
  EXPECT_NEAR(got[0].q.vmin, 15.0 - 10.0, 0.01);
}

TEST(MissingPoints, FailedReadOfAnOlderFileIsBlankUnderAnyName) {
  // An older file kept -1.0e20 in the scale (anorm about 1e-17): the failed
  // read is -999 and every other value rounds to 0, which stays a value.
  std::vector<FixturePanel> panels;
  for (const char* name : {"TS", "CRUTOBS", "PRECIPI"}) panels.push_back(west_is(name, -1.0e20));
  // Besides -1.0e20, a -200 scales to 0 like the data, so it cannot be told
  // apart and is not blanked.
  panels.push_back(panel_of([](int i, int) { return i == 1 ? -1.0e20 : i == 2 ? -200.0 : 5.0; }, 8, 4, "CRUTOBS"));
  // A read that failed everywhere leaves nothing to draw.
  panels.push_back(panel_of([](int, int) { return -1.0e20; }, 8, 4, "TS"));
  const std::vector<Prepared> got = prepare(panels);
  ASSERT_EQ(got.size(), 5u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].q.nvalid, 16);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(got[k].q.valid[static_cast<std::size_t>(i)], west_point(i) ? 0 : 1) << i;
    EXPECT_EQ(got[k].q.vmin, 0.0);
    EXPECT_EQ(got[k].q.vmax, 0.0);
  }
  EXPECT_EQ(got[3].q.nvalid, 28);
  EXPECT_EQ(got[4].q.nvalid, 0);
  EXPECT_EQ(got[4].levels.nbands, 0);
}

bool finite_axis(const ProfileAxis& a) { return std::isfinite(a.zmin) && std::isfinite(a.zmax) && a.zmax > a.zmin; }

TEST(MissingPoints, PanelWithoutAValueIsEmpty) {
  // Every point -9999, so every zonal row -9999 too: no bands, an empty
  // zonal axis, and no warning, whether the file's axis is an ordinary one
  // or the one a writer gives when no mean has a value (bottom above top).
  FixturePanel plain = panel_of([](int, int) { return kHole; }, 8, 4, "DCCCPR");
  FixturePanel reversed = panel_of([](int, int) { return kHole; }, 8, 4, "TS");
  reversed.zmin = 1.0e20;
  reversed.zmax = -1.0e20;
  const std::vector<Prepared> got = prepare({plain, reversed});
  ASSERT_EQ(got.size(), 2u);
  for (const Prepared& p : got) {
    EXPECT_EQ(p.q.nvalid, 0);
    EXPECT_EQ(p.q.nonfinite, 0);
    EXPECT_EQ(p.levels.nbands, 0);
    EXPECT_TRUE(p.axis.empty);
    EXPECT_TRUE(finite_axis(p.axis));
    EXPECT_TRUE(p.warnings.empty()) << p.warnings;
  }
}

TEST(MissingPoints, ZonalRowsWithoutAValueDoNotStretchTheAxis) {
  // Row 1 has no value, so its all-points mean is -9999 (as are the land
  // means: no land is known). The other rows' means are 24.5, 34.5, 44.5.
  // Whatever axis the file gives, the panel's axis is its own values'.
  auto row1_blank = [](int i, int j) { return j == 1 ? kHole : i + 10.0 * j; };
  struct Case {
    const char* what;
    std::optional<double> zmin, zmax;
  };
  const Case cases[] = {
      {"an axis of the values alone", std::nullopt, std::nullopt},
      {"an axis that took the -9999 row in", -10000.0, 50.0},
      {"an unusable axis", 10.0, 10.0},
  };
  std::vector<FixturePanel> panels;
  for (const Case& c : cases) {
    FixturePanel p = panel_of(row1_blank, 8, 4);
    p.zmin = c.zmin;
    p.zmax = c.zmax;
    panels.push_back(p);
  }
  // Values that do lie below -9999 are on the axis too.
  FixturePanel deep = panel_of([](int i, int j) { return j == 1 ? kHole : -12000.0 + i + 10.0 * j; }, 8, 4);
  deep.zmin = -12000.0;
  deep.zmax = -11900.0;
  panels.push_back(deep);
  const std::vector<Prepared> got = prepare(panels);
  ASSERT_EQ(got.size(), 4u);
  for (std::size_t k = 0; k < 3; ++k) {
    const Case& c = cases[k];
    const ProfileAxis& a = got[k].axis;
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(a.empty);
    ASSERT_TRUE(finite_axis(a));
    const double step = (a.zmax - a.zmin) / a.incz;
    EXPECT_LE(a.zmin, 24.5);
    EXPECT_GT(a.zmin, 24.5 - step) << "the axis starts at the lowest mean with a value";
    EXPECT_GE(a.zmax, 44.5);
    EXPECT_LT(a.zmax, 44.5 + step);
    EXPECT_TRUE(got[k].warnings.empty()) << got[k].warnings;
  }
  const ProfileAxis& d = got[3].axis;
  const double step = (d.zmax - d.zmin) / d.incz;
  EXPECT_LE(d.zmin, -11975.5);
  EXPECT_GT(d.zmin, -11975.5 - step);
  EXPECT_GE(d.zmax, -11955.5);
  EXPECT_LT(d.zmax, -11955.5 + step);
}

TEST(MissingPoints, EachZonalAxisComesFromItsOwnPanel) {
  // A page as the writer gives it: every panel carries the axis widened over
  // the panels before it (here the first one's). A row of points outside a
  // field's mask (999 each) has the mean 999; a row without any value -9999.
  // Each panel's axis covers its own means, and no flag sets it.
  auto with_all_means = [](FixturePanel p, const std::vector<std::pair<int, double>>& rows) {
    // The panel's lines with some all-points means replaced.
    std::vector<std::string> lines = test::panel_lines(p);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].rfind("readf zonfield  ", 0) != 0) continue;
      std::string& row = lines[i + 1];
      for (const auto& [j, v] : rows) {
        std::string cell;
        append_exp0(cell, v, 13, 5);
        row.replace(static_cast<std::size_t>(13 * (j - 1)), 13, cell);
      }
    }
    return lines;
  };
  FixturePanel t = panel_of([](int i, int j) { return -50.0 + i + 10.0 * j; }, 8, 4);  // means -35.5 .. -5.5
  t.zmin = -60.0;
  t.zmax = 30.0;
  t.npanel = 3;
  FixturePanel pr = panel_of([](int i, int j) { return j == 4 ? kHole : 0.5 * i + j; }, 8, 4, "PRECIPI");
  pr.zmin = -60.0;  // the first panel's axis
  pr.zmax = 30.0;
  pr.npanel = 3;
  pr.units = "cm/yr";
  pr.subtitle2 = "dmean=   0.000  rmsdf=   0.000  corr=   1.000";
  FixturePanel flagged = pr;
  flagged.zmin = -300.0;  // an axis a 999 mean widened
  flagged.zmax = 1200.0;
  std::vector<std::string> lines = test::panel_lines(t);
  for (const auto& part : {with_all_means(pr, {{4, -9999.0}}), with_all_means(flagged, {{4, 999.0}})})
    lines.insert(lines.end(), part.begin(), part.end());
  lines.push_back("end");

  vantor::test::TempDir dir;
  const std::string path = dir.file("data_gcm");
  test::write_text(path, test::join_lines(lines));
  auto b = std::make_unique<PanelBlock>();
  PlotFileReader r;
  r.open(path);
  std::vector<ProfileAxis> axes;
  while (r.next(*b)) {
    ProfileAxis a;
    std::string warning;
    profile_axis(*b, a, warning);
    axes.push_back(a);
  }
  ASSERT_EQ(axes.size(), 3u);
  // Own means: -35.5 .. -5.5 for the first; the precipitation panels' rows
  // hold 3.25, 4.25, 5.25 and a flag.
  auto covers_tightly = [](const ProfileAxis& a, double lo, double hi) {
    const double step = (a.zmax - a.zmin) / a.incz;
    return !a.empty && a.zmin <= lo && a.zmin > lo - step && a.zmax >= hi && a.zmax < hi + step;
  };
  EXPECT_TRUE(covers_tightly(axes[0], -35.5, -5.5)) << axes[0].zmin << " " << axes[0].zmax;
  for (std::size_t k = 1; k < 3; ++k) {
    EXPECT_TRUE(covers_tightly(axes[k], 3.25, 5.25)) << k << ": " << axes[k].zmin << " " << axes[k].zmax;
    EXPECT_TRUE(axes[k].zmax < 999.0 && axes[k].zmin > -9999.0);
  }
}

}  // namespace
}  // namespace vantor::plot
