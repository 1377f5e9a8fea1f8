// Tests of drawing whole plot files: pages and panels, image size, cell colours, blanks, outputs.
#include "plot/plot_run.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plot/contour_levels.h"
#include "plot/page_layout.h"
#include "plot_fixture.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor::plot {
namespace {

using test::FixturePanel;
using test::kHole;
using test::panel_of;

// A PNG read back through cairo.
class Png {
 public:
  explicit Png(const std::string& path) : s_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Png() { cairo_surface_destroy(s_); }
  bool ok() const { return cairo_surface_status(s_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(s_); }
  int height() const { return cairo_image_surface_get_height(s_); }
  // 0xRRGGBB at a pixel.
  std::uint32_t at(double x, double y) const {
    cairo_surface_flush(s_);
    const unsigned char* d = cairo_image_surface_get_data(s_);
    const int stride = cairo_image_surface_get_stride(s_);
    const auto* row = reinterpret_cast<const std::uint32_t*>(d + stride * static_cast<int>(y));
    return row[static_cast<int>(x)] & 0xffffffu;
  }

 private:
  cairo_surface_t* s_;
};

std::uint32_t rgb(const Rgb& c) {
  auto b = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
  return b(c.r) << 16 | b(c.g) << 8 | b(c.b);
}

// Colours equal within a step of rounding in each component.
bool near(std::uint32_t a, std::uint32_t b) {
  for (int sh : {0, 8, 16}) {
    const int x = static_cast<int>((a >> sh) & 0xff), y = static_cast<int>((b >> sh) & 0xff);
    if (std::abs(x - y) > 2) return false;
  }
  return true;
}

std::string hex(std::uint32_t c) {
  std::ostringstream s;
  s << std::hex << c;
  return s.str();
}

// Centre of the cell of field column i (1-based from longitude 0) and row j (1-based from the south).
void cell_centre(const PageLayout& layout, int k, int nlon, int nlat, int i, int j, double& x, double& y) {
  const int c = ((i - 1 - nlon / 2) % nlon + nlon) % nlon;
  const Box b = cell_box(layout.map(k), nlon, nlat, c, j - 1);
  x = b.x + 0.5 * b.w;
  y = b.y + 0.5 * b.h;
}

struct PlotRun {
  vantor::test::TempDir dir;
  PlotOptions opt;
  PlotResult result;
  std::string output;

  explicit PlotRun(const std::string& text, ImageFormat format = ImageFormat::kPng) {
    opt.input = dir.file("data_gcm");
    opt.outdir = dir.file("plots");
    opt.format = format;
    test::write_text(opt.input, text);
  }
  void go() {
    ::testing::internal::CaptureStdout();
    try {
      render_plot_file(opt, result);
    } catch (...) {
      output = ::testing::internal::GetCapturedStdout();
      throw;
    }
    output = ::testing::internal::GetCapturedStdout();
  }
  std::string out(const std::string& name) const { return (std::filesystem::path(opt.outdir) / name).string(); }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(opt.outdir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// West half of the field (longitudes 0..180E, i <= nlon/2) is `west`, east half `east`.
FixturePanel halves(double west, double east, int nlon = 48, int nlat = 24) {
  return panel_of([=](int i, int) { return i <= nlon / 2 ? west : east; }, nlon, nlat);
}

TEST(Render, OnePanelPageSizeAndCellColours) {
  PlotRun r(test::plot_file_text({halves(0.0, 100.0)}));
  r.go();
  EXPECT_EQ(r.result.pages, 1);
  EXPECT_EQ(r.result.panels, 1);
  EXPECT_EQ(r.listing(), (std::vector<std::string>{"data_gcm.pdf", "page-1.png"}));
  Png png(r.out("page-1.png"));
  ASSERT_TRUE(png.ok());
  const PageLayout layout(1);
  EXPECT_EQ(png.width(), 1600);
  EXPECT_EQ(png.height(), static_cast<int>(std::ceil(layout.height())));

  // The values are 0 and 1.0001 * 999 / 9 (about 111); the map's levels are
  // chosen from those values.
  ContourLevels lv;
  std::string warning;
  const double high = 1.0001 * 999.0 / 9.0;
  choose_levels(0.0, high, false, 0.0, lv, warning);
  double x, y;
  // Longitudes as stored: the left of the map is the eastern half (i > 24), the right the western half.
  cell_centre(layout, 0, 48, 24, 36, 12, x, y);
  EXPECT_LT(x, layout.map(0).x + 0.5 * layout.map(0).w);
  EXPECT_TRUE(near(png.at(x, y), rgb(lv.colour_of(high)))) << hex(png.at(x, y)) << " vs " << hex(rgb(lv.colour_of(high)));
  cell_centre(layout, 0, 48, 24, 12, 12, x, y);
  EXPECT_GT(x, layout.map(0).x + 0.5 * layout.map(0).w);
  EXPECT_TRUE(near(png.at(x, y), rgb(lv.colour_of(0.0)))) << hex(png.at(x, y));
  EXPECT_NE(lv.colour_of(0.0).r, lv.colour_of(high).r);
}

TEST(Render, FilledContoursFollowTheValueInsideCells) {
  // v = i along each row: inside the cells the drawn value rises linearly, so
  // every point of the map away from a level shows the band of its value,
  // whether its cell is whole or cut by a level.
  FixturePanel p = panel_of([](int i, int) { return i; }, 48, 24);
  PlotRun r(test::plot_file_text({p}));
  r.go();
  Png png(r.out("page-1.png"));
  const Box m = PageLayout(1).map(0);
  ContourLevels lv;
  std::string warning;
  const double f = 1.0001 * 20.0 / 20.0;  // s = trunc(999.4 / 48) = 20
  choose_levels(f * 1.0, f * 48.0, false, 0.0, lv, warning);
  ASSERT_EQ(lv.nbands, 10);
  const double cw = m.w / 48.0;
  const double y = m.y + 0.3 * m.h;
  int checked = 0;
  for (double x = m.x + 3.0; x < m.x + m.w - 3.0; x += 1.7) {  // off the frame
    const double u = (x - m.x) / cw;  // stored columns: i = c + 25, then i = c - 23
    if (u > 22.5 && u < 25.5) continue;  // where 48 meets 1 the values do not rise
    const double v = f * (u < 24.0 ? u + 24.5 : u - 23.5);
    bool near_level = false;
    for (int e = 1; e < lv.nbands; ++e)
      near_level |= std::fabs(v - lv.edges[static_cast<std::size_t>(e)]) < 2.5 * f / cw;
    if (near_level) continue;
    EXPECT_TRUE(near(png.at(x, y), rgb(lv.colour_of(v)))) << "x " << x << " value " << v << ": " << hex(png.at(x, y));
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

TEST(Render, BlankCellsForMinus9999) {
  // (A little variation along longitude keeps it a map: a field of latitude alone is drawn as a line.)
  FixturePanel p = panel_of(
      [](int i, int j) { return (i >= 9 && i <= 11 && j >= 9 && j <= 11) ? kHole : 5.0 + 0.01 * j + 0.001 * i; }, 48, 24);
  PlotRun r(test::plot_file_text({p}));
  r.go();
  Png png(r.out("page-1.png"));
  const PageLayout layout(1);
  double x, y;
  cell_centre(layout, 0, 48, 24, 10, 10, x, y);
  EXPECT_EQ(png.at(x, y), 0xffffffu) << "the middle of a blanked block";
  cell_centre(layout, 0, 48, 24, 20, 10, x, y);
  EXPECT_NE(png.at(x, y), 0xffffffu) << "a cell with a value";
}

TEST(Render, ObservedClimatologyLeavesItsCellsWithoutDataBlank) {
  // CRU_TOBS has no data in the west half, which the file holds as -9999:
  // those cells stay white and the colours span the data alone, 0 to 20.
  // (One warmer point keeps it a map: a field of latitude alone is drawn as a line.)
  FixturePanel p = panel_of([](int i, int j) { return i <= 24 ? kHole : j <= 12 ? (i == 48 && j == 1 ? 1.0 : 0.0) : 20.0; },
                            48, 24, "CRUTOBS");
  PlotRun r(test::plot_file_text({p}));
  r.go();
  Png png(r.out("page-1.png"));
  const PageLayout layout(1);
  ContourLevels lv;
  std::string warning;
  const double high = 1.0001 * 980.0 / 49.0;  // s = trunc(999.4 / 20) = 49
  choose_levels(0.0, high, false, 0.0, lv, warning);
  double x, y;
  cell_centre(layout, 0, 48, 24, 10, 10, x, y);
  EXPECT_EQ(png.at(x, y), 0xffffffu) << "a cell without data";
  cell_centre(layout, 0, 48, 24, 36, 5, x, y);
  EXPECT_TRUE(near(png.at(x, y), rgb(lv.colour_of(0.0)))) << hex(png.at(x, y));
  cell_centre(layout, 0, 48, 24, 36, 20, x, y);
  EXPECT_TRUE(near(png.at(x, y), rgb(lv.colour_of(high)))) << hex(png.at(x, y));
}

TEST(Render, PanelWithoutAValueDrawsBlank) {
  // A page with a panel that has no value at all beside an ordinary one: the
  // empty map stays white, nothing warns, and no coordinate or label of the
  // drawing is a NaN.
  FixturePanel empty = panel_of([](int, int) { return kHole; }, 48, 24, "DCCCPR");
  FixturePanel full = halves(1.0, 2.0);
  empty.npanel = full.npanel = 2;
  full.subtitle2 = "dmean=   0.000  rmsdf=   0.000  corr=   1.000";
  const std::string text = test::plot_file_text({empty, full});
  PlotRun png_run(text);
  png_run.go();
  EXPECT_EQ(png_run.result.panels, 2);
  EXPECT_EQ(png_run.output.find("Warning"), std::string::npos) << png_run.output;
  Png png(png_run.out("page-1.png"));
  double x, y;
  cell_centre(PageLayout(2), 0, 48, 24, 10, 10, x, y);
  EXPECT_EQ(png.at(x, y), 0xffffffu);
  PlotRun svg_run(text, ImageFormat::kSvg);
  svg_run.go();
  std::ifstream f(svg_run.out("page-1.svg"));
  const std::string svg((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_GT(svg.size(), 1000u);
  for (const char* bad : {"nan", "NaN", "inf"}) EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
}

TEST(Render, ExpressionOverTheDeclaredFields) {
  // TS - TSO with TSO = 0 in the west: the difference shows the TS pattern in
  // the diverging map; where TSO holds -9999 the difference is blank.
  FixturePanel p = halves(2.0, -2.0);
  test::FixtureField tso;
  tso.name = "TSO";
  for (int j = 1; j <= 24; ++j)
    for (int i = 1; i <= 48; ++i) tso.values.push_back(j > 20 ? kHole : 0.0);
  p.fields.push_back(tso);
  p.expr = "TS-TSO";
  PlotRun r(test::plot_file_text({p}));
  r.go();
  Png png(r.out("page-1.png"));
  const PageLayout layout(1);
  ContourLevels lv;
  std::string warning;
  const double v = 1.0001 * 2.0 * 499.0 / 499.0;  // s = trunc(999.4 / 2) = 499
  choose_levels(-v, v, true, 0.0, lv, warning);
  double x, y;
  cell_centre(layout, 0, 48, 24, 10, 5, x, y);
  EXPECT_TRUE(near(png.at(x, y), rgb(lv.colour_of(v)))) << hex(png.at(x, y));
  EXPECT_GT((png.at(x, y) >> 16) & 0xff, png.at(x, y) & 0xff) << "positive differences are red";
  cell_centre(layout, 0, 48, 24, 40, 5, x, y);
  EXPECT_TRUE(near(png.at(x, y), rgb(lv.colour_of(-v)))) << hex(png.at(x, y));
  cell_centre(layout, 0, 48, 24, 40, 23, x, y);
  EXPECT_EQ(png.at(x, y), 0xffffffu) << "TSO is blank there";
}

TEST(Render, DivisionByZeroIsBlankWithAWarning) {
  FixturePanel p = halves(1.0, 2.0);
  test::FixtureField d;
  d.name = "D";
  for (int j = 1; j <= 24; ++j)
    for (int i = 1; i <= 48; ++i) d.values.push_back(j == 3 ? 0.0 : 1.0);
  p.fields.push_back(d);
  p.expr = "TS/D";
  PlotRun r(test::plot_file_text({p}));
  r.go();
  EXPECT_NE(r.output.find(" Warning: page 1, panel 1: the expression has no finite value at 48 points"),
            std::string::npos)
      << r.output;
  Png png(r.out("page-1.png"));
  double x, y;
  cell_centre(PageLayout(1), 0, 48, 24, 10, 3, x, y);
  EXPECT_EQ(png.at(x, y), 0xffffffu);
}

TEST(Render, TitlesInAnyBytesAndUnitsMarkupDraw) {
  // Latin-1 and broken UTF-8 bytes, control characters and odd markup must not
  // put the drawing into an error state (that would end the run).
  FixturePanel p = halves(1.0, 2.0);
  p.title = "Caf\xe9 run \xc3\x28 \x01 \xe2\x82\xac.   field: TS";
  p.subtitle = "\xff\xfe";
  p.units = "@S@@N@@X@W/m@S@2@N@@S@";
  PlotRun r(test::plot_file_text({p}), ImageFormat::kSvg);
  r.go();
  EXPECT_EQ(r.result.pages, 1);
}

TEST(Render, PagesAndPanelsOfAFile) {
  FixturePanel one = halves(1.0, 2.0);
  FixturePanel a = halves(1.0, 2.0), b = a, c = a;
  a.npanel = b.npanel = c.npanel = 3;
  b.subtitle2 = c.subtitle2 = "dmean=   0.000  rmsdf=   0.000  corr=   1.000";
  FixturePanel u = panel_of([](int i, int) { return i; }, 48, 24, "U");
  u.title = "RUN.   field: U   mon: JAN   lev: 1( 500)";
  FixturePanel v = panel_of([](int, int j) { return j; }, 48, 24, "V");
  v.title = "RUN.   field: V   mon: JAN   lev: 1( 500)";
  PlotRun r(test::plot_file_text({one, a, b, c, u, v}));
  r.go();
  EXPECT_EQ(r.result.pages, 3);
  EXPECT_EQ(r.result.panels, 6);
  EXPECT_EQ(r.result.panels_per_page, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(r.listing(), (std::vector<std::string>{"data_gcm.pdf", "page-1.png", "page-2.png", "page-3.png"}));
  EXPECT_EQ(Png(r.out("page-2.png")).height(), static_cast<int>(std::ceil(PageLayout(3).height())));
  EXPECT_EQ(Png(r.out("page-3.png")).height(), static_cast<int>(std::ceil(PageLayout(2).height())));
  EXPECT_NE(r.output.find(" vantor-plot: 3 pages (6 panels) from "), std::string::npos) << r.output;
  // The PDF has one page per page.
  std::ifstream pdf(r.out("data_gcm.pdf"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
  int pages = 0;
  for (std::size_t p = bytes.find("/Type /Page"); p != std::string::npos; p = bytes.find("/Type /Page", p + 1))
    if (bytes.compare(p, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 3);
}

TEST(Render, PanelGridOfAPage) {
  const std::pair<int, std::pair<int, int>> cases[] = {{1, {1, 1}}, {2, {1, 2}},  {3, {2, 2}}, {4, {2, 2}},
                                                       {5, {2, 3}}, {10, {2, 5}}, {12, {3, 4}}};
  for (const auto& [n, grid] : cases) {
    const PageLayout l(n);
    EXPECT_EQ(l.columns(), grid.first) << n;
    EXPECT_EQ(l.rows(), grid.second) << n;
    const Box last = l.panel(n - 1);
    EXPECT_LE(last.x + last.w, l.width() + 1e-9);
    EXPECT_LE(last.y + last.h, l.height() + 1e-9);
  }
}

TEST(Render, SvgAndPdfFormats) {
  const std::string text = test::plot_file_text({halves(1.0, 2.0), halves(3.0, 4.0)});
  PlotRun svg(text, ImageFormat::kSvg);
  svg.go();
  EXPECT_EQ(svg.listing(), (std::vector<std::string>{"data_gcm.pdf", "page-1.svg", "page-2.svg"}));
  std::ifstream f(svg.out("page-1.svg"));
  std::string head;
  std::getline(f, head);
  EXPECT_NE(head.find("<?xml"), std::string::npos);
  PlotRun pdf(text, ImageFormat::kPdf);
  pdf.go();
  EXPECT_EQ(pdf.listing(), (std::vector<std::string>{"data_gcm.pdf"}));
}

TEST(Render, MalformedFileWritesNothing) {
  std::vector<std::string> lines = test::split_lines(test::plot_file_text({halves(1.0, 2.0), halves(3.0, 4.0)}));
  lines[lines.size() - 6] = "readf zonfieldl '(e13.5)'";  // in the second panel
  PlotRun r(test::join_lines(lines));
  try {
    r.go();
    FAIL() << "no error";
  } catch (const Fatal& f) {
    EXPECT_NE(f.joined().find("line " + std::to_string(lines.size() - 5) + ": expected \"readf zonfieldl"),
              std::string::npos)
        << f.joined();
  }
  EXPECT_FALSE(std::filesystem::exists(r.opt.outdir)) << "not even the directory";
}

TEST(Render, UnusableExpressionNamesPageAndPanel) {
  FixturePanel a = halves(1.0, 2.0), b = a, c = a;
  b.npanel = c.npanel = 2;
  c.subtitle2 = "dmean=   0.000  rmsdf=   0.000  corr=   1.000";
  c.expr = "TS-TSO";
  PlotRun r(test::plot_file_text({a, b, c}));
  try {
    r.go();
    FAIL() << "no error";
  } catch (const Fatal& f) {
    EXPECT_NE(f.joined().find("(page 2, panel 2): cannot evaluate field=TS-TSO: the name \"TSO\" is not a field of this panel"),
              std::string::npos)
        << f.joined();
  }
  EXPECT_TRUE(r.listing().empty());
}

TEST(Render, OldPagesAreReplacedWholeAndNoTemporaryFilesRemain) {
  PlotRun r(test::plot_file_text({halves(1.0, 2.0)}));
  std::filesystem::create_directories(r.opt.outdir);
  test::write_text(r.out("page-1.png"), "old");
  r.go();
  EXPECT_TRUE(Png(r.out("page-1.png")).ok());
  EXPECT_EQ(r.listing(), (std::vector<std::string>{"data_gcm.pdf", "page-1.png"}));
}

TEST(Render, FileWithoutPanelsDrawsNothing) {
  PlotRun r("end\n");
  r.go();
  EXPECT_EQ(r.result.pages, 0);
  EXPECT_NE(r.output.find("holds no panels"), std::string::npos);
  EXPECT_TRUE(r.listing().empty());
}

// Dark pixels inside the map of a uniform 96 x 48 panel: the continent outlines.
int dark_pixels(const PlotRun& r) {
  Png png(r.out("page-1.png"));
  const Box m = PageLayout(1).map(0);
  int n = 0;
  for (int y = static_cast<int>(m.y) + 3; y < static_cast<int>(m.y + m.h) - 3; ++y)
    for (int x = static_cast<int>(m.x) + 3; x < static_cast<int>(m.x + m.w) - 3; ++x) {
      const std::uint32_t c = png.at(x, y);
      if (((c >> 16) & 0xff) < 60 && ((c >> 8) & 0xff) < 60 && (c & 0xff) < 60) ++n;
    }
  return n;
}

TEST(Render, ContinentsOutlinedOnTheStandardGrid) {
  const std::string text = test::plot_file_text({panel_of([](int, int) { return 7.0; }, 96, 48)});
  PlotRun with(text);
  with.go();
  EXPECT_GT(dark_pixels(with), 2000);

  PlotRun ocean(text);
  std::string all_ocean = "# no land\n";
  for (int j = 0; j < 48; ++j) all_ocean += std::string(96, '0') + "\n";
  ocean.opt.mask = ocean.dir.file("ocean.txt");
  test::write_text(ocean.opt.mask, all_ocean);
  ocean.go();
  EXPECT_EQ(dark_pixels(ocean), 0);
}

}  // namespace
}  // namespace vantor::plot
