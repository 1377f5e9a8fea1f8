// The overview of vantor-plot's report as a user meets it: the built program
// writes the metrics and the report of a run directory, and a headless
// Chromium opens the report without a console error, loads the portrait and
// the Taylor diagram, and sorts the metrics table by a click on a column head.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "plot_fixture.h"
#include "program_run.h"
#include "report_links.h"
#include "support/temp_dir.h"
#include "twin_fixture.h"

namespace vantor::plot {
namespace {

namespace fs = std::filesystem;

double ref_value(int i, int j) { return 14.0 + 25.0 * std::sin(j * 0.065) + 2.0 * std::cos(i * 0.13); }

// A run directory: page 1 compares three runs with a reference (run 2 farthest
// from it, so the table's first order is not that of the RMS difference),
// page 2 is one panel. The plot file and its twin hold the same fields.
void lay_out_run(const fs::path& dir) {
  // Each run's second value scales the ripple added to the reference field, so 0.0 makes the first
  // entry the reference itself. Listing the runs as 3.0, 0.5, 1.5 makes the table's page order
  // differ from its RMS-difference order. The comma and the quotes in two names test the CSV
  // quoting checked below.
  const std::vector<std::pair<std::string, double>> runs = {
      {"REFERENCE RUN", 0.0}, {"FAR RUN, B", 3.0}, {"NEAR RUN \"A\"", 0.5}, {"MIDDLE RUN", 1.5}};
  std::vector<test::FixturePanel> panels;
  std::vector<test::TwinFixtureField> twin;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const double off = runs[k].second;
    auto f = [off](int i, int j) { return ref_value(i, j) + off * std::cos(0.3 * i + j); };
    // The plot panel is evaluated at f(i - 1, j - 1), so the same value lands in the same cell of
    // the plot file and its twin.
    test::FixturePanel p = test::panel_of([&](int i, int j) { return f(i - 1, j - 1); }, 96, 48, "TS");
    // All four panels say the page holds four panels, so they share page 1 and the first one is
    // the reference of the other three.
    p.npanel = 4;
    p.title = runs[k].first + ".   field: TS   mon: ANNUAL   lev: 1(1000)";
    // Only the compared panels carry a comparison subtitle; the reference's own panel has none.
    if (k > 0) p.subtitle2 = "dmean=   0.000  rmsdf=   1.000  corr=   0.900";
    panels.push_back(p);
    // The twin numbers the panels from 1 on page 1, matching the plot file's order.
    twin.push_back(test::twin_field(1, static_cast<int>(k) + 1, "TS", runs[k].first, f));
  }
  // Page 2 has a single panel, so it yields neither a metrics row nor a Taylor diagram.
  panels.push_back(test::panel_of([](int i, int j) { return i * 0.5 - j; }, 96, 48, "PRECIP"));
  twin.push_back(test::twin_field(2, 1, "PRECIP", "ALONE", [](int i, int j) { return i * 0.5 - j; }));
  test::write_text((dir / "data_gcm").string(), test::plot_file_text(panels));
  test::write_twin_fixture((dir / "data_gcm.nc").string(), twin);
}

// Returns the text after the first `a`, up to the next `b` after it, or to the end if no `b`
// follows; if `a` is missing it returns an empty string. Example: between("x=12\ny", "x=", "\n")
// gives "12".
std::string between(const std::string& s, const std::string& a, const std::string& b) {
  const std::size_t i = s.find(a);
  if (i == std::string::npos) return {};
  const std::size_t j = s.find(b, i + a.size());
  return s.substr(i + a.size(), j == std::string::npos ? std::string::npos : j - i - a.size());
}

TEST(OverviewProgram, MetricsFileOfTheComparedPanels) {
  vantor::test::TempDir dir;
  lay_out_run(dir.path());
  ASSERT_EQ(test::run_program(dir.path(), {VANTOR_PLOT_EXE, "data_gcm", "--format", "pdf", "--metrics", "m.csv"},
                              dir.file("out.txt")),
            0)
      << test::read_text(dir.file("out.txt")) << test::read_text(dir.file("out.txt.err"));
  const std::string csv = test::read_text(dir.file("m.csv"));
  // rfind at position 0 only tests whether the text starts with the header's leading columns.
  EXPECT_EQ(csv.rfind("page,panel,field,period,level,units,run,reference,", 0), 0u) << csv;
  // Four line ends: one header plus the three compared runs; the reference and the lone page-2
  // panel add none.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << "a header and three compared panels:\n" << csv;
  // A name containing a comma is wrapped in quotes.
  EXPECT_NE(csv.find(",\"FAR RUN, B\",REFERENCE RUN,"), std::string::npos) << csv;
  // Quotes inside a quoted name are doubled.
  EXPECT_NE(csv.find(",\"NEAR RUN \"\"A\"\"\",REFERENCE RUN,"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("ALONE"), std::string::npos) << "a page of one panel gives no row";
}

// --metrics without the twin: one message naming it, status 1, and no page drawn.
TEST(OverviewProgram, MetricsWithoutTheTwinIsOneMessage) {
  vantor::test::TempDir dir;
  lay_out_run(dir.path());
  // Without the twin, the metrics cannot be computed.
  fs::remove(dir.path() / "data_gcm.nc");
  const int st = test::run_program(dir.path(), {VANTOR_PLOT_EXE, "data_gcm", "-o", "pages", "--metrics", "m.csv"},
                                   dir.file("out.txt"));
  const std::string out = test::read_text(dir.file("out.txt"));
  EXPECT_EQ(st, 1) << out;
  EXPECT_NE(out.find(" *** Error: cannot write the metrics m.csv: the netCDF twin data_gcm.nc not found"),
            std::string::npos)
      << out;
  // The failure comes before any output: neither the CSV nor the first page exists.
  EXPECT_FALSE(fs::exists(dir.path() / "m.csv"));
  EXPECT_FALSE(fs::exists(dir.path() / "pages" / "page-1.png"));
}

TEST(OverviewProgram, ReportWritesTheOverviewFiles) {
  vantor::test::TempDir dir;
  lay_out_run(dir.path());
  for (const char* format : {"png", "svg", "pdf"}) {
    SCOPED_TRACE(format);
    const std::string report = std::string("report-") + format;
    ASSERT_EQ(test::run_program(dir.path(),
                                {VANTOR_PLOT_EXE, "data_gcm", "-o", std::string("pages-") + format, "--format", format,
                                 "--html", report},
                                dir.file("out.txt")),
              0)
        << test::read_text(dir.file("out.txt"));
    const fs::path r = dir.path() / report;
    // SVG output gives SVG overview pictures; PNG and PDF output both give PNG ones.
    const std::string ext = std::string(format) == "svg" ? ".svg" : ".png";
    EXPECT_TRUE(fs::is_regular_file(r / "metrics.csv"));
    EXPECT_TRUE(fs::is_regular_file(r / ("portrait" + ext)));
    EXPECT_TRUE(fs::is_regular_file(r / ("taylor-page-1" + ext)));
    EXPECT_FALSE(fs::exists(r / ("taylor-page-2" + ext)));
    // Thumbnails are written only for PNG pages.
    EXPECT_EQ(fs::is_regular_file(r / "thumbs" / "page-1.png"), std::string(format) == "png");
    const std::string html = test::read_text(r / "index.html");
    // Every relative link in the report must point to an existing file.
    EXPECT_EQ(test::unresolved_links(r, html), std::vector<std::string>{});
    // The report opens on the overview; the page index names the pages by what they show.
    EXPECT_LT(html.find("<section id=\"overview\""), html.find("<nav class=\"pages\""));
    EXPECT_LT(html.find("<nav class=\"pages\""), html.find("<section class=\"page\""));
    // The page index entry names the field, the period and the runs, reference first.
    EXPECT_NE(html.find("<b>Page 1</b>: TS \xC2\xB7 mon: ANNUAL \xC2\xB7 REFERENCE RUN, FAR RUN, B"),
              std::string::npos);
    EXPECT_NE(html.find("<b>Page 2</b>: PRECIP"), std::string::npos);
  }
}

// The check run inside the report's page: resource errors are caught from the
// start, and once the page has loaded the overview's pictures and the table's
// sorting are looked at. The result goes into the page for --dump-dom.
constexpr const char* kCatchErrors = R"(<script>
window.__errors = [];
window.addEventListener("error", function (e) {
  __errors.push(e.message || ("cannot load " + (e.target && (e.target.src || e.target.href))));
}, true);
</script>
)";
// After load, reads the rmsd column's data-v attributes and the run names in cell 5, clicks the
// column head twice, and records each order. It also records how many Taylor images finished
// loading, plus any errors caught.
constexpr const char* kCheck = R"(<script>
window.addEventListener("load", function () {
  var r = [], t = document.getElementById("metrics");
  var portrait = document.querySelector("#overview div.portrait img");
  r.push("portrait=" + (portrait ? portrait.naturalWidth : -1));
  var taylor = document.querySelectorAll("#overview div.taylor img"), loaded = 0;
  taylor.forEach(function (i) { if (i.complete && i.naturalWidth > 0) loaded++; });
  r.push("taylor=" + taylor.length, "taylor_loaded=" + loaded);
  var head = Array.from(t.tHead.rows[0].cells).find(function (c) { return c.textContent.trim() === "rmsd"; });
  var col = function () { return Array.from(t.tBodies[0].rows).map(function (x) { return x.cells[head.cellIndex].getAttribute("data-v"); }).join(" "); };
  var runs = function () { return Array.from(t.tBodies[0].rows).map(function (x) { return x.cells[5].textContent; }).join("|"); };
  r.push("before=" + col(), "runs_before=" + runs());
  head.click();
  r.push("ascending=" + col(), "runs_ascending=" + runs());
  head.click();
  r.push("descending=" + col());
  r.push("errors=" + __errors.length + (__errors.length ? " " + __errors.join("; ") : ""));
  var pre = document.createElement("pre");
  pre.id = "check-result";
  pre.textContent = "\n" + r.join("\n") + "\n";
  document.body.appendChild(pre);
});
</script>
)";

// Splits space-separated numbers, e.g. "1.5 0.25" gives {1.5, 0.25}; an empty string gives an
// empty vector. std::stod throws if a piece does not start with a number.
std::vector<double> numbers(const std::string& s) {
  std::vector<double> v;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t used = 0;
    v.push_back(std::stod(s.substr(at), &used));
    at += used;
    while (at < s.size() && s[at] == ' ') ++at;
  }
  return v;
}

TEST(OverviewProgram, HeadlessBrowserShowsAndSortsTheOverview) {
  const std::string chromium = test::chromium_path();
  // Without a browser the test is skipped, not failed.
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  vantor::test::TempDir dir;
  lay_out_run(dir.path());
  ASSERT_EQ(test::run_program(dir.path(), {VANTOR_PLOT_EXE, "data_gcm", "-o", "pages", "--html", "report"},
                              dir.file("out.txt")),
            0)
      << test::read_text(dir.file("out.txt"));
  const fs::path report = fs::absolute(dir.path() / "report");
  const std::string html = test::read_text(report / "index.html");
  EXPECT_EQ(test::unresolved_links(report, html), std::vector<std::string>{});
  // timeout bounds a hung browser at 180 seconds. The virtual time budget lets the load handler
  // run before --dump-dom writes the final DOM to `out`; stderr is read back from `out` + ".err".
  auto browse = [&](const fs::path& page, const std::string& out) {
    return test::run_program(dir.path(),
                             {"/usr/bin/timeout", "180", chromium, "--headless", "--no-sandbox", "--disable-gpu",
                              "--user-data-dir=" + dir.file("browser"), "--enable-logging=stderr", "--v=0",
                              "--virtual-time-budget=5000", "--dump-dom", "file://" + page.string()},
                             out);
  };

  // The report itself: no console message (errors of script land there).
  ASSERT_EQ(browse(report / "index.html", dir.file("dom.txt")), 0) << test::read_text(dir.file("dom.txt.err"));
  const std::string log = test::read_text(dir.file("dom.txt.err"));
  std::string console;
  // Collects each line from the first ":CONSOLE" to the line's end; for the last line, find
  // returns npos and substr takes the rest.
  for (std::size_t at = log.find(":CONSOLE"); at != std::string::npos; at = log.find(":CONSOLE", at + 1))
    console += log.substr(at, log.find('\n', at) - at) + "\n";
  EXPECT_EQ(console, "") << "the report writes to the console";
  EXPECT_NE(test::read_text(dir.file("dom.txt")).find("id=\"overview\""), std::string::npos);

  // The same page with the check inside it, beside it so that every link resolves alike.
  std::string checked = html;
  // Adding 6, the length of "<head>", puts the error catcher first in the head, so it is listening
  // before any image starts loading. It listens in the capture phase because resource load errors
  // do not bubble to window.
  checked.insert(checked.find("<head>") + 6, std::string("\n") + kCatchErrors);
  // The check goes just before the closing body tag, after the metrics table it reads.
  checked.insert(checked.rfind("</body>"), kCheck);
  test::write_text((report / "check.html").string(), checked);
  ASSERT_EQ(browse(report / "check.html", dir.file("check.txt")), 0) << test::read_text(dir.file("check.txt.err"));
  const std::string dom = test::read_text(dir.file("check.txt"));
  // The result text starts and ends with a newline, so each "\nkey=" search matches a whole key.
  // For example, "\nbefore=" cannot match inside "runs_before=".
  const std::string result = between(dom, "<pre id=\"check-result\">", "</pre>");
  ASSERT_FALSE(result.empty()) << dom.substr(0, 2000) << test::read_text(dir.file("check.txt.err"));
  EXPECT_NE(result.find("\nerrors=0\n"), std::string::npos) << result;
  EXPECT_GT(std::stoi(between(result, "\nportrait=", "\n")), 0) << result;
  // Only page 1 compares runs, so the overview has exactly one Taylor diagram.
  EXPECT_EQ(between(result, "\ntaylor=", "\n"), "1") << result;
  EXPECT_EQ(between(result, "\ntaylor_loaded=", "\n"), "1") << result;
  const std::vector<double> before = numbers(between(result, "\nbefore=", "\n"));
  std::vector<double> up = numbers(between(result, "\nascending=", "\n"));
  std::vector<double> down = numbers(between(result, "\ndescending=", "\n"));
  // One row per compared run.
  ASSERT_EQ(before.size(), 3u) << result;
  EXPECT_NE(before, up) << "the click reorders the table";
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << result;
  // Reverse iterators turn the descending check into an ascending one.
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << result;
  // Before any click the rows follow the page order.
  EXPECT_EQ(between(result, "\nruns_before=", "\n"), "FAR RUN, B|NEAR RUN \"A\"|MIDDLE RUN") << result;
  // Sorting by rmsd follows the offsets 0.5, 1.5, 3.0.
  EXPECT_EQ(between(result, "\nruns_ascending=", "\n"), "NEAR RUN \"A\"|MIDDLE RUN|FAR RUN, B") << result;
}

}  // namespace
}  // namespace vantor::plot
