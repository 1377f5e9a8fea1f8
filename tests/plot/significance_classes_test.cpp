// Tests of significance class maps: which panels hold classes, which class a value is, the legend's names.
#include "plot/significance_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plot/panel_painter.h"
#include "plot/plot_file_reader.h"
#include "plot_fixture.h"
#include "support/temp_dir.h"

namespace vantor::plot {
namespace {

using test::FixturePanel;
using test::kHole;
using test::panel_of;

TEST(SignificanceClasses, LegendNamesTheLevelsOfTheTest) {
  // The class values the significance test writes, and what they stand for.
  ASSERT_EQ(kSignificanceClasses.size(), 3u);
  EXPECT_EQ(kSignificanceClasses[0].value, 2.5);
  EXPECT_EQ(kSignificanceClasses[0].name, "significant at 5 %");
  EXPECT_EQ(kSignificanceClasses[1].value, 7.5);
  EXPECT_EQ(kSignificanceClasses[1].name, "significant at 10 %");
  EXPECT_EQ(kSignificanceClasses[2].value, 55.0);
  EXPECT_EQ(kSignificanceClasses[2].name, "not significant");
  // Discrete colours that read in grey: the stronger the evidence, the darker;
  // "not significant" is the lightest and still not white (no data).
  for (std::size_t k = 1; k < kSignificanceClasses.size(); ++k)
    EXPECT_LT(lightness(kSignificanceClasses[k - 1].colour) + 15.0, lightness(kSignificanceClasses[k].colour)) << k;
  EXPECT_LT(lightness(kSignificanceClasses[2].colour), 97.0);
}

TEST(SignificanceClasses, ClassOfAValue) {
  struct Case {
    double v;
    int want;
  };
  // Values as the file's five-digit scaling brings them back, and values of no class.
  const Case cases[] = {{2.5, 0},  {2.503, 0}, {2.49, 0}, {7.5, 1},   {7.52, 1}, {55.0, 2}, {54.9, 2},
                        {0.0, -1}, {5.0, -1},  {10.0, -1}, {-2.5, -1}, {30.0, -1}, {100.0, -1}};
  for (const Case& c : cases) EXPECT_EQ(significance_class_of(c.v), c.want) << c.v;
}

// The first block of a file of one panel, with its quantity evaluated.
struct OnePanel {
  vantor::test::TempDir dir;
  std::unique_ptr<PanelBlock> b = std::make_unique<PanelBlock>();
  std::unique_ptr<PlottedQuantity> q = std::make_unique<PlottedQuantity>();
  explicit OnePanel(const FixturePanel& p) {
    const std::string path = dir.file("data_gcm");
    test::write_text(path, test::plot_file_text({p}));
    PlotFileReader r;
    r.open(path);
    EXPECT_TRUE(r.next(*b));
    compile_plotted(*b, path, 1, 1);
    evaluate_plotted(*b, *q);
  }
};

FixturePanel classes(const std::string& name, const std::string& title) {
  FixturePanel p = panel_of(
      [](int i, int j) { return i == 3 && j == 2 ? kHole : (i + j) % 3 == 0 ? 2.5 : (i + j) % 3 == 1 ? 7.5 : 55.0; },
      48, 24, name);
  p.title = title;
  p.units = "";
  return p;
}

TEST(SignificanceClasses, WhichPanelsAreClassMaps) {
  const std::string sig = "RUN.   field: ZTS   mon: JAN   sig: 3( 500)";
  const std::string lev = "RUN.   field: TS   mon: JAN   lev: 1( 500)";
  struct Case {
    FixturePanel p;
    bool want;
    const char* what;
  };
  FixturePanel masked = panel_of([](int i, int) { return i % 4 == 0 ? 1.25 * i - 20.0 : 0.0; }, 48, 24, "ZTS");
  masked.title = "RUN.   field: ZTS   mon: JAN   sig: 5( 500)";
  FixturePanel flat = panel_of([](int, int) { return 55.0; }, 48, 24, "ZTS");
  flat.title = sig;
  FixturePanel none = panel_of([](int, int) { return kHole; }, 48, 24, "ZTS");
  none.title = sig;
  const Case cases[] = {
      {classes("ZTS", sig), true, "class map of a Z field"},
      {classes("TS", "RUN.   field: TS   mon: JAN   sig: 3( 500)"), true, "sig: in the title"},
      {flat, true, "nothing significant anywhere"},
      {classes("TS", lev), false, "the same values in an ordinary field"},
      {classes("Z500", lev), false, "a geopotential height"},
      {masked, false, "the masked difference of level 5"},
      {none, false, "no point with a value"},
  };
  for (const Case& c : cases) {
    OnePanel one(c.p);
    EXPECT_EQ(is_significance_class_map(*one.b, *one.q), c.want) << c.what;
  }
}

TEST(SignificanceClasses, PainterDrawsClassesInsteadOfABar) {
  LandMask96 mask{};
  auto painter = std::make_unique<PanelPainter>(mask);
  OnePanel cls(classes("ZTS", "RUN.   field: ZTS   mon: JAN   sig: 3( 500)"));
  ::testing::internal::CaptureStdout();
  painter->prepare(*cls.b, 1, 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(painter->significance_classes());
  OnePanel diff(classes("TS", "RUN.   field: TS   mon: JAN   lev: 1( 500)"));
  ::testing::internal::CaptureStdout();
  painter->prepare(*diff.b, 1, 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(painter->significance_classes());
}

}  // namespace
}  // namespace vantor::plot
