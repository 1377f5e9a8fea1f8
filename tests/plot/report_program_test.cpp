// The report of vantor-plot --html as a user opens it: the built program
// writes it, a headless browser draws it, and every image and link resolves.
#include <gtest/gtest.h>

#include <cairo.h>
#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plot_fixture.h"
#include "program_run.h"
#include "report_links.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"

namespace vantor::plot {
namespace {

namespace fs = std::filesystem;

// Forwards to test::run_program. The tests read the program's output back from `out`, and its
// error stream from `out` with ".err" appended.
int run(const fs::path& dir, std::vector<std::string> args, const std::string& out) {
  return test::run_program(dir, std::move(args), out);
}

// A run directory as vantor leaves it: a plot file of two pages, its summary
// listing (with text that needs escaping) and its netCDF twin.
void lay_out_run(const fs::path& dir) {
  test::FixturePanel a = test::panel_of([](int i, int j) { return i * 0.5 - j; }, 96, 48, "TS");
  test::FixturePanel b = test::panel_of([](int i, int j) { return (i % 7) * j * 0.1; }, 96, 48, "PRECIP");
  // The "<a&b>" in this title must reach the report escaped. The first test checks for both the
  // escaped and the raw form.
  b.title = "CTL <a&b>.   field: PRECIP   mon: JAN   lev: 1( 500)";
  test::write_text((dir / "data_gcm").string(), test::plot_file_text({a, b}));
  test::write_text((dir / "out_gcm").string(),
                   "\n--------------------------------------------------------------------------------\n\n"
                   "field: TS         title: MODERN CONTROL    file: runs/Runpres/PRES012          \n\n"
                   "  mon: JAN     globe=  14.000 ocn=  15.000 land=  10.000 range= -40.000   30.000\n\n"
                   "--------------------------------------------------------------------------------\n\n"
                   "field: PRECIP     title: CTL <a&b>         file: runs/Runpres/PRES012          \n\n"
                   "  mon: JAN     globe=   2.500 ocn=   2.800 land=   1.900 range=   0.000   12.600\n\n"
                   "--------------------------------------------------------------------------------\n");
  // The second variable name is the one the first test expects inside a code element of the
  // report.
  vantor::test::NcBuilder nc((dir / "data_gcm.nc").string());
  const int dim = nc.dim("lat", 48);
  for (const char* name : {"lat", "p001_1_TS", "p002_1_PRECIP"}) nc.var(name, NC_DOUBLE, {dim});
  nc.close();
}

// Returns an empty string when no chromium is found, and the browser test skips on that.
std::string browser() { return test::chromium_path(); }

TEST(ReportProgram, WritesAReportWhoseLinksResolve) {
  vantor::test::TempDir dir;
  lay_out_run(dir.path());
  // The images go to "pages" and the report to "report", two siblings in the run directory, so the
  // report has to reach the images through "../pages".
  const int st = run(dir.path(), {VANTOR_PLOT_EXE, "data_gcm", "-o", "pages", "--html", "report"}, dir.file("out.txt"));
  ASSERT_EQ(st, 0) << test::read_text(dir.file("out.txt")) << test::read_text(dir.file("out.txt.err"));
  const fs::path report = dir.path() / "report";
  const std::string html = test::read_text(report / "index.html");
  // An empty vector means that every href and src value of index.html names a file relative to the
  // report directory.
  EXPECT_EQ(test::unresolved_links(report, html), std::vector<std::string>{});
  EXPECT_NE(html.find("../pages/page-2.png"), std::string::npos);
  EXPECT_NE(html.find("CTL &lt;a&amp;b&gt;"), std::string::npos);
  EXPECT_NE(html.find("<code>p002_1_PRECIP</code>"), std::string::npos);
  EXPECT_EQ(html.find("<a&b>"), std::string::npos);
}

// A report that cannot be written ends the run with one message naming the file.
TEST(ReportProgram, WriteFailureIsOneMessageAndStatusOne) {
  struct Case {
    std::string what, html_dir, named;
  } cases[] = {{"the directory's place is a file", "blocker/report", "blocker/report"},
               {"index.html is a directory", "report", "report/index.html"}};
  // Each case gets a fresh run directory. The file "blocker" stops "blocker/report" from being
  // made as a directory, and the directory at report/index.html stops index.html from being
  // written. Both obstacles are laid in every case, and each case's path meets one of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vantor::test::TempDir dir;
    lay_out_run(dir.path());
    test::write_text(dir.file("blocker"), "x\n");
    fs::create_directories(dir.path() / "report" / "index.html");
    const int st = run(dir.path(), {VANTOR_PLOT_EXE, "data_gcm", "-o", "pages", "--html", c.html_dir},
                       dir.file("out.txt"));
    const std::string out = test::read_text(dir.file("out.txt"));
    EXPECT_EQ(st, 1) << out;
    // Keeps the output from the last " *** Error" onwards, or all of it when there is none, so the
    // checks below fail for a run without an error line.
    const std::string last = out.substr(out.rfind(" *** Error") == std::string::npos ? 0 : out.rfind(" *** Error"));
    EXPECT_EQ(last.rfind(" *** Error: cannot ", 0), 0u) << out;
    EXPECT_NE(last.find(c.named), std::string::npos) << out;
    // Exactly one newline means that nothing but one line follows the last error marker.
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << out;
  }
}

// Width and height from a PNG's header.
bool png_size(const std::string& bytes, unsigned& w, unsigned& h) {
  // A PNG starts with one byte and then the letters "PNG". Its IHDR chunk keeps width and height
  // as big-endian 32-bit values at bytes 16 and 20, so 24 bytes is the least the function can
  // read.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
  // Reads four bytes, most significant first: 00 00 04 B0 gives 1200.
  auto be = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
  };
  w = be(16);
  h = be(20);
  return true;
}

struct Pixels {
  double variance = -1.0;  // of the grey level over every pixel; -1 when the file cannot be read
  double coloured = 0.0;   // share of strongly coloured pixels other than the links' blue
};

// The report's own text and frames are grey, its links blue: coloured pixels
// of another hue come from the drawn pages.
Pixels pixel_statistics(const std::string& path) {
  // When loading fails, cairo reports a status other than success. The sums are then skipped and
  // variance stays -1, and the surface is destroyed either way.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  Pixels out;
  double coloured = 0.0;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    // Finishes any pending drawing before the pixel data is read directly.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    double sum = 0.0, sum2 = 0.0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Cairo's image formats keep each pixel as a native-endian 32-bit word, with red in bits
        // 16-23, green in 8-15 and blue in 0-7. Shifting therefore works on any byte order.
        const auto px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x);
        const int r = (px >> 16) & 255, gr = (px >> 8) & 255, b = px & 255;
        // The grey level is the sum of the three channels, from 0 to 765, not their mean. The
        // variance only has to be above zero.
        const double g = r + gr + b;
        const bool link_blue = b > r + 100 && b > gr + 100;
        // A pixel counts when its channels spread by more than 60 and it is not link blue. (200,
        // 50, 50) counts. (40, 60, 220) is link blue, because its blue exceeds both other channels
        // by more than 100.
        if (std::max({r, gr, b}) - std::min({r, gr, b}) > 60 && !link_blue) coloured += 1.0;
        sum += g;
        sum2 += g * g;
      }
    }
    const double n = static_cast<double>(w) * h;
    if (n > 0) {
      // Variance is the mean of the squares minus the squared mean. A zero-sized image keeps the
      // defaults of -1 and 0.
      out.variance = sum2 / n - (sum / n) * (sum / n);
      out.coloured = coloured / n;
    }
  }
  cairo_surface_destroy(s);
  return out;
}

TEST(ReportProgram, HeadlessBrowserDrawsTheReport) {
  const std::string chromium = browser();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  vantor::test::TempDir dir;
  lay_out_run(dir.path());
  ASSERT_EQ(run(dir.path(), {VANTOR_PLOT_EXE, "data_gcm", "-o", "pages", "--html", "report"}, dir.file("out.txt")), 0)
      << test::read_text(dir.file("out.txt")) << test::read_text(dir.file("out.txt.err"));
  const fs::path index = fs::absolute(dir.path() / "report" / "index.html");
  const std::string shot = dir.file("shot.png");
  // timeout ends the browser after 180 seconds. The profile directory sits inside the temp dir, so
  // it is removed with it. The window size is the screenshot size checked below.
  const int st = run(dir.path(),
                     {"/usr/bin/timeout", "180", chromium, "--headless", "--no-sandbox", "--disable-gpu",
                      "--user-data-dir=" + dir.file("browser"), "--screenshot=" + shot, "--window-size=1200,2000",
                      "file://" + index.string()},
                     dir.file("browser.txt"));
  ASSERT_EQ(st, 0) << test::read_text(dir.file("browser.txt.err"));
  const std::string bytes = test::read_text(shot);
  unsigned w = 0, h = 0;
  ASSERT_TRUE(png_size(bytes, w, h)) << "no PNG screenshot; " << test::read_text(dir.file("browser.txt.err"));
  EXPECT_EQ(w, 1200u);
  EXPECT_EQ(h, 2000u);
  const Pixels px = pixel_statistics(shot);
  EXPECT_GT(px.variance, 0.0) << "the screenshot is one colour";
  // More than 1 % of the pixels must be coloured, which the report's grey text and blue links
  // alone cannot give.
  EXPECT_GT(px.coloured, 0.01) << "no page image was drawn in the screenshot";
  EXPECT_EQ(test::unresolved_links(index.parent_path(), test::read_text(index)), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantor::plot
