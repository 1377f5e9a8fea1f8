// Tests of the arrows of a vector panel: thinning, scaling, missing points, the reference arrow, and
// how both blocks of a vector panel are prepared (speed under the arrows; V on its own levels).
#include "plot/vector_arrows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "plot/panel_painter.h"
#include "plot/plot_file_reader.h"
#include "plot/plot_run.h"
#include "plot_fixture.h"
#include "support/temp_dir.h"

namespace vantor::plot {
namespace {

using test::FixturePanel;
using test::panel_of;

// A quantity of f(c, j) at stored column c and row j (0-based); NaN leaves a point without a value.
std::unique_ptr<PlottedQuantity> quantity(int nlon, int nlat, const std::function<double(int, int)>& f) {
  auto q = std::make_unique<PlottedQuantity>();
  q->nlon = nlon;
  q->nlat = nlat;
  for (int j = 0; j < nlat; ++j)
    for (int c = 0; c < nlon; ++c) {
      const double v = f(c, j);
      const std::size_t k = static_cast<std::size_t>(c + nlon * j);
      q->valid[k] = std::isnan(v) ? 0 : 1;
      q->value[k] = std::isnan(v) ? 0.0 : v;
      if (!std::isnan(v)) ++q->nvalid;
    }
  return q;
}

double length(const Arrow& a) { return std::hypot(a.dx, a.dy); }

TEST(VectorArrows, ThinnedToTheSpacingAndScaledToTheLargest) {
  // Map boxes of a one-panel page, a page in two columns, and a small box
  // whose cells are wider than the spacing.
  const Box maps[] = {{50, 58, 1014, 507}, {30, 40, 507, 253.5}, {0, 0, 2000, 1000}, {0, 0, 96, 48}};
  const int nlon = 96, nlat = 48;
  auto u = quantity(nlon, nlat, [](int c, int j) { return 10.0 * std::sin(0.1 * c) + j; });
  auto v = quantity(nlon, nlat, [](int c, int j) { return 3.0 * std::cos(0.2 * j) - 0.05 * c; });
  for (const Box& map : maps) {
    SCOPED_TRACE(std::to_string(map.w) + " x " + std::to_string(map.h));
    const ArrowField a = vector_arrows(*u, *v, map);
    const double cw = map.w / nlon, ch = map.h / nlat;
    // At least the spacing apart, and no more thinning than needed.
    EXPECT_GE(a.step_lon * cw, kArrowSpacing - 1e-9);
    EXPECT_GE(a.step_lat * ch, kArrowSpacing - 1e-9);
    if (a.step_lon > 1) {
      EXPECT_LT((a.step_lon - 1) * cw, kArrowSpacing);
    }
    if (a.step_lat > 1) {
      EXPECT_LT((a.step_lat - 1) * ch, kArrowSpacing);
    }
    EXPECT_DOUBLE_EQ(a.spacing, std::min(a.step_lon * cw, a.step_lat * ch));
    // One arrow per kept point, all of them on the kept columns and rows.
    const int ncol = (nlon - a.step_lon / 2 + a.step_lon - 1) / a.step_lon;
    const int nrow = (nlat - a.step_lat / 2 + a.step_lat - 1) / a.step_lat;
    ASSERT_EQ(static_cast<int>(a.arrows.size()), ncol * nrow);
    double longest = 0.0, largest = 0.0;
    for (const Arrow& r : a.arrows) {
      EXPECT_EQ((r.column - a.step_lon / 2) % a.step_lon, 0);
      EXPECT_EQ((r.row - a.step_lat / 2) % a.step_lat, 0);
      const std::size_t k = static_cast<std::size_t>(r.column + nlon * r.row);
      const double uu = u->value[k], vv = v->value[k];
      // Length in proportion to the speed; east is right, north is up.
      EXPECT_NEAR(length(r), std::hypot(uu, vv) * a.scale, 1e-9);
      EXPECT_NEAR(r.dx, uu * a.scale, 1e-9);
      EXPECT_NEAR(r.dy, -vv * a.scale, 1e-9);
      // Centred on its grid point's cell.
      const Box cell = cell_box(map, nlon, nlat, r.column, r.row);
      EXPECT_NEAR(r.x, cell.x + 0.5 * cell.w, 1e-9);
      EXPECT_NEAR(r.y, cell.y + 0.5 * cell.h, 1e-9);
      longest = std::max(longest, length(r));
      largest = std::max(largest, std::hypot(uu, vv));
    }
    EXPECT_NEAR(longest, a.spacing, 1e-9);
    EXPECT_DOUBLE_EQ(a.largest, largest);
    // The reference arrow: a round value not above the largest, drawn to the same scale.
    EXPECT_LE(a.reference, a.largest);
    EXPECT_GT(a.reference, a.largest / 2.0);
    EXPECT_NEAR(a.reference_length, a.reference * a.scale, 1e-9);
  }
}

TEST(VectorArrows, NoArrowWhereAComponentHasNoValue) {
  const int nlon = 16, nlat = 8;
  const Box map{0, 0, 160, 80};  // 10 units a cell: every second point
  // U missing in column 1, V missing in row 3; every other point a unit eastward wind.
  auto u = quantity(nlon, nlat, [](int c, int) { return c == 1 ? NAN : 1.0; });
  auto v = quantity(nlon, nlat, [](int, int j) { return j == 3 ? NAN : 0.0; });
  const ArrowField a = vector_arrows(*u, *v, map);
  ASSERT_EQ(a.step_lon, 2);
  ASSERT_EQ(a.step_lat, 2);
  std::set<std::pair<int, int>> at;
  for (const Arrow& r : a.arrows) at.insert({r.column, r.row});
  std::set<std::pair<int, int>> want;
  for (int j = 1; j < nlat; j += 2)
    for (int c = 1; c < nlon; c += 2)
      if (c != 1 && j != 3) want.insert({c, j});
  EXPECT_EQ(at, want);
  // Missing points do not set the scale either.
  EXPECT_DOUBLE_EQ(a.largest, 1.0);
  EXPECT_DOUBLE_EQ(a.reference, 1.0);
}

TEST(VectorArrows, CalmOrEmptyFieldsGiveNoLengthAndNoReference) {
  auto zero = quantity(8, 4, [](int, int) { return 0.0; });
  auto none = quantity(8, 4, [](int, int) { return NAN; });
  const Box map{0, 0, 400, 200};
  const ArrowField calm = vector_arrows(*zero, *zero, map);
  EXPECT_FALSE(calm.arrows.empty());
  for (const Arrow& r : calm.arrows) EXPECT_EQ(length(r), 0.0);
  EXPECT_EQ(calm.reference, 0.0);
  const ArrowField empty = vector_arrows(*none, *zero, map);
  EXPECT_TRUE(empty.arrows.empty());
  EXPECT_EQ(empty.reference, 0.0);
  // Components on different grids give no arrows rather than mixing points.
  auto other = quantity(4, 4, [](int, int) { return 1.0; });
  EXPECT_TRUE(vector_arrows(*zero, *other, map).arrows.empty());
}

TEST(VectorArrows, ReferenceValueIsTheLeadingDigitOfTheLargest) {
  const std::pair<double, double> cases[] = {{12.3, 10.0}, {40.587, 40.0}, {0.7, 0.7},  {0.76, 0.7},
                                             {2.0, 2.0},   {4.99, 4.0},     {99.0, 90.0}, {1e-3, 1e-3},
                                             {1.0, 1.0},   {0.0, 0.0},      {-3.0, 0.0},  {NAN, 0.0}};
  for (const auto& [x, want] : cases) EXPECT_DOUBLE_EQ(reference_value(x), want) << x;
}

TEST(VectorArrows, SpeedWhereBothComponentsHaveValues) {
  auto u = quantity(4, 2, [](int c, int) { return c == 0 ? NAN : 3.0; });
  auto v = quantity(4, 2, [](int c, int j) { return c == 3 && j == 1 ? NAN : -4.0; });
  auto s = std::make_unique<PlottedQuantity>();
  vector_speed(*u, *v, *s);
  EXPECT_EQ(s->nvalid, 5);
  for (int k = 0; k < 8; ++k) {
    const bool want = k % 4 != 0 && k != 7;
    EXPECT_EQ(s->valid[static_cast<std::size_t>(k)] != 0, want) << k;
    if (want) {
      EXPECT_DOUBLE_EQ(s->value[static_cast<std::size_t>(k)], 5.0);
    }
  }
  EXPECT_DOUBLE_EQ(s->vmin, 5.0);
  EXPECT_DOUBLE_EQ(s->vmax, 5.0);
}

// The two blocks of a vector panel as the file writes them: U, then V with
// the same titles but for the field and the same contour lines (cint=10).
struct VectorPanelFile {
  vantor::test::TempDir dir;
  std::unique_ptr<PanelBlock> u = std::make_unique<PanelBlock>();
  std::unique_ptr<PanelBlock> v = std::make_unique<PanelBlock>();
  // `vlon` x `vlat`: the V component's grid (U's is 48 x 24).
  explicit VectorPanelFile(int vlon = 48, int vlat = 24) {
    FixturePanel pu = panel_of([](int i, int) { return 20.0 + 0.1 * i; }, 48, 24, "U");
    pu.title = "RUN.   field: U   mon: JAN   lev: 1( 500)";
    pu.contour1 = "cint=10";
    pu.units = "m/s";
    FixturePanel pv = panel_of([](int i, int j) { return i == 5 ? test::kHole : 0.5 * (j - 12.5); }, vlon, vlat, "V");
    pv.title = "RUN.   field: V   mon: JAN   lev: 1( 500)";
    pv.contour1 = "cint=10";
    pv.units = "m/s";
    const std::string path = dir.file("data_gcm");
    test::write_text(path, test::plot_file_text({pu, pv}));
    PlotFileReader r;
    r.open(path);
    EXPECT_TRUE(r.next(*u));
    compile_plotted(*u, path, 1, 1);
    EXPECT_TRUE(r.next(*v));
    compile_plotted(*v, path, 1, 2);
  }
};

TEST(VectorPanel, FirstComponentShowsTheSpeedOnItsOwnLevels) {
  VectorPanelFile f;
  LandMask96 mask{};
  auto painter = std::make_unique<PanelPainter>(mask);
  ::testing::internal::CaptureStdout();
  painter->prepare(*f.u, 1, 1, VectorRole::kFirst, f.v.get());
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(painter->arrows());
  const PlottedQuantity& q = painter->quantity();
  for (int k = 0; k < 48 * 24; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    double uu = 0.0, vv = 0.0;
    const bool both = f.u->fields[0].value(k, uu) && f.v->fields[0].value(k, vv);
    ASSERT_EQ(q.valid[i] != 0, both) << k;
    if (both) {
      EXPECT_NEAR(q.value[i], std::hypot(uu, vv), 1e-9) << k;
    }
  }
  // A one-sided map of the speed with about ten bands of its own, not cint=10.
  EXPECT_FALSE(painter->levels().diverging);
  EXPECT_LT(painter->levels().interval, 10.0);
  EXPECT_GE(painter->levels().nbands, 3);
  // The same block drawn on its own keeps its contour interval.
  ::testing::internal::CaptureStdout();
  painter->prepare(*f.u, 1, 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(painter->arrows());
  EXPECT_DOUBLE_EQ(painter->levels().interval, 10.0);
}

TEST(VectorPanel, VComponentDoesNotInheritTheContourInterval) {
  VectorPanelFile f;
  LandMask96 mask{};
  auto painter = std::make_unique<PanelPainter>(mask);
  ::testing::internal::CaptureStdout();
  painter->prepare(*f.v, 1, 2, VectorRole::kSecond);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(painter->arrows());
  // A signed component from about -6 to 6: centred on zero, several bands.
  EXPECT_TRUE(painter->levels().diverging);
  EXPECT_LT(painter->levels().interval, 10.0);
  EXPECT_GE(painter->levels().nbands, 5);
  EXPECT_GE(painter->levels().edges[static_cast<std::size_t>(painter->levels().nbands)], 6.0);
  // As an ordinary panel the inherited interval gives two bands.
  ::testing::internal::CaptureStdout();
  painter->prepare(*f.v, 1, 2);
  ::testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(painter->levels().interval, 10.0);
  EXPECT_LE(painter->levels().nbands, 2);
}

TEST(VectorPanel, VComponentOnAnotherGridGivesNoArrowsAndAWarning) {
  VectorPanelFile f(24, 12);
  LandMask96 mask{};
  auto painter = std::make_unique<PanelPainter>(mask);
  ::testing::internal::CaptureStdout();
  painter->prepare(*f.u, 1, 1, VectorRole::kFirst, f.v.get());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("page 1, panel 1: the V component is on another grid"), std::string::npos) << out;
  // Drawn as U alone, as any panel: its own values on its contour interval.
  EXPECT_FALSE(painter->arrows());
  EXPECT_EQ(painter->quantity().nvalid, 48 * 24);
  EXPECT_DOUBLE_EQ(painter->levels().interval, 10.0);
}

// The standard output of drawing a whole file (PDF only).
std::string render_output(const std::vector<FixturePanel>& panels) {
  vantor::test::TempDir dir;
  PlotOptions opt;
  opt.input = dir.file("data_gcm");
  opt.outdir = dir.file("plots");
  opt.format = ImageFormat::kPdf;
  test::write_text(opt.input, test::plot_file_text(panels));
  PlotResult result;
  ::testing::internal::CaptureStdout();
  render_plot_file(opt, result);
  return ::testing::internal::GetCapturedStdout();
}

TEST(VectorPanel, DrawingAFileGivesBothBlocksTheirRoles) {
  // A contour interval far too fine for both components: a panel that uses
  // it warns, a block of a vector panel does not.
  FixturePanel u = panel_of([](int i, int) { return 20.0 + 0.1 * i; }, 48, 24, "U");
  u.title = "RUN.   field: U   mon: JAN   lev: 1( 500)";
  u.contour1 = "cint=0.01";
  FixturePanel v = panel_of([](int, int j) { return 0.5 * (j - 12.5); }, 48, 24, "V");
  v.title = "RUN.   field: V   mon: JAN   lev: 1( 500)";
  v.contour1 = "cint=0.01";
  const std::string both = render_output({u, v});
  EXPECT_EQ(both.find("would give more than 64"), std::string::npos) << both;
  const std::string alone = render_output({u});
  EXPECT_NE(alone.find("page 1, panel 1: cint=0.01 would give more than 64"), std::string::npos) << alone;
  // The V component is read with its partner: on another grid it says so.
  FixturePanel v_other = panel_of([](int, int j) { return 0.5 * (j - 6.5); }, 24, 12, "V");
  v_other.title = v.title;
  const std::string other = render_output({u, v_other});
  EXPECT_NE(other.find("page 1, panel 1: the V component is on another grid"), std::string::npos) << other;
}

}  // namespace
}  // namespace vantor::plot
