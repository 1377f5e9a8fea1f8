// Tests of recognising fields that vary only with latitude.
#include "plot/latitude_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plot/land_mask_file.h"
#include "plot/panel_painter.h"
#include "plot/plot_file_reader.h"
#include "plot_fixture.h"
#include "support/temp_dir.h"

namespace vantor::plot {
namespace {

// Marks a point with no value in the test functions.
constexpr double kNo = std::numeric_limits<double>::quiet_NaN();

// A quantity of nlon x nlat points with value f(c, j) (NaN: no value).
std::unique_ptr<PlottedQuantity> quantity(int nlon, int nlat, const std::function<double(int, int)>& f) {
  // Points where f gives NaN get valid 0 and value 0; vmin, vmax and nvalid count only valid
  // points, and the first valid point sets both limits because nvalid is still 0.
  auto q = std::make_unique<PlottedQuantity>();
  q->nlon = nlon;
  q->nlat = nlat;
  for (int j = 0; j < nlat; ++j)
    for (int c = 0; c < nlon; ++c) {
      const std::size_t k = static_cast<std::size_t>(c + nlon * j);
      const double v = f(c, j);
      q->valid[k] = std::isnan(v) ? 0 : 1;
      q->value[k] = std::isnan(v) ? 0.0 : v;
      if (std::isnan(v)) continue;
      if (q->nvalid == 0 || v < q->vmin) q->vmin = v;
      if (q->nvalid == 0 || v > q->vmax) q->vmax = v;
      ++q->nvalid;
    }
  return q;
}

// A northward transport in PW: a function of the row alone.
double transport(int j) { return 1.0e15 * std::sin((j + 0.5) / 24.0 * 3.14159265358979 * 2.0); }

TEST(LatitudePlot, RecognisesFieldsOfLatitudeAlone) {
  struct Case {
    const char* what;
    int nlon;
    std::function<double(int, int)> f;
    bool latitude_only;
  };
  // Blank columns and wholly blank rows still count as latitude only, but a relative change of
  // 1e-6 at one point does not; constant, empty, one-column and one-point-per-row fields are not
  // recognised either.
  const Case cases[] = {
      {"a meridional transport", 48, [](int, int j) { return transport(j); }, true},
      {"a transport over the ocean only (land blank)", 48,
       [](int c, int j) { return c % 5 == 0 ? kNo : transport(j); }, true},
      {"rows without any value", 48, [](int, int j) { return j % 3 == 0 ? kNo : transport(j); }, true},
      {"one point of one row differs", 48,
       [](int c, int j) { return c == 17 && j == 9 ? transport(j) * (1.0 + 1.0e-6) : transport(j); }, false},
      {"varies with longitude", 48, [](int c, int j) { return c + 10.0 * j; }, false},
      {"varies with longitude only", 48, [](int c, int) { return c; }, false},
      {"constant everywhere", 48, [](int, int) { return 3.0; }, false},
      {"no value at all", 48, [](int, int) { return kNo; }, false},
      {"one column", 1, [](int, int j) { return j; }, false},
      {"a single point in every row", 48, [](int c, int j) { return c == j ? transport(j) : kNo; }, false},
  };
  for (const Case& c : cases) {
    // Every case uses 24 rows, which matches the period of transport.
    const auto q = quantity(c.nlon, 24, c.f);
    EXPECT_EQ(varies_only_with_latitude(*q), c.latitude_only) << c.what;
  }
}

TEST(LatitudePlot, RowValuesSkipPointsWithoutAValue) {
  // Row 2 has no value at all and columns 0 and 1 are blank, so rows 1 and 3 take 10 and 30 from
  // the remaining columns.
  const auto q = quantity(6, 4, [](int c, int j) { return j == 2 ? kNo : (c < 2 ? kNo : 10.0 * j); });
  // ok[j] tells whether row j had any value; v[j] is read only where ok[j] is true.
  std::array<double, kMaxRows> v{};
  std::array<bool, kMaxRows> ok{};
  latitude_values(*q, v, ok);
  EXPECT_TRUE(ok[0] && ok[1] && !ok[2] && ok[3]);
  EXPECT_EQ(v[1], 10.0);
  EXPECT_EQ(v[3], 30.0);
}

TEST(LatitudePlot, APanelOfATransportIsDrawnAsALine) {
  // As read from a plot file: a transport (blank over land columns) and a map beside it.
  test::FixturePanel transport_panel =
      test::panel_of([](int i, int j) { return i % 7 == 0 ? test::kHole : 0.3 * j - 1.0; }, 16, 8, "QTRANS");
  test::FixturePanel map_panel = test::panel_of([](int i, int j) { return 0.3 * j - 1.0 + 0.01 * i; }, 16, 8, "QTRANS");
  vantor::test::TempDir dir;
  const std::string path = dir.file("data_gcm");
  test::write_text(path, test::plot_file_text({transport_panel, map_panel}));
  auto b = std::make_unique<PanelBlock>();
  // A mask that is never read, given to the painter.
  static const LandMask96 no_mask;
  auto painter = std::make_unique<PanelPainter>(no_mask);
  PlotFileReader r;
  r.open(path);
  std::vector<bool> line;
  // Each block is compiled and then prepared as page 1, with panels numbered from 1, before
  // latitude_only is asked; the transport panel gives true and the map false.
  while (r.next(*b)) {
    compile_plotted(*b, path, 1, static_cast<int>(line.size()) + 1);
    painter->prepare(*b, 1, static_cast<int>(line.size()) + 1);
    line.push_back(painter->latitude_only());
  }
  EXPECT_EQ(line, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace vantor::plot
