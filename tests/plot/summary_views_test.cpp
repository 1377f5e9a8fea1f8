// The views of the comparison metrics: the CSV file, the parts of a panel
// title, the portrait's rows and colours, which runs a Taylor diagram shows,
// and the page names of the report's index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "csv_records.h"
#include "plot/metrics_csv.h"
#include "plot/page_names.h"
#include "plot/panel_title_parts.h"
#include "plot/portrait.h"
#include "plot/taylor_diagram.h"
#include "plot_fixture.h"
#include "report_links.h"
#include "support/temp_dir.h"

namespace vantor::plot {
namespace {

std::vector<std::vector<std::string>> parse_csv(const std::string& text) { return test::csv_records(text); }

// Each row has the reference's field, period, level and degC units unless `units` is given.
// std_ratio grows by 0.01 per panel, so panel 3 gives 1.03, the value the Taylor test reads back.
MetricsRow row(int page, int panel, const std::string& run, double rmsd, const std::string& units = "degC") {
  MetricsRow r;
  r.page = page;
  r.panel = panel;
  r.field = r.reference_field = "TS2";
  r.period = r.reference_period = "mon: ANNUAL";
  r.level = r.reference_level = "1(1000)";
  r.units = units;
  r.reference_units = "degC";
  r.run = run;
  r.reference = "REF";
  r.m.points = 10;
  r.m.rmsd = rmsd;
  r.m.std_ratio = 1.0 + 0.01 * panel;
  r.m.corr = 0.9;
  return r;
}

TEST(MetricsCsv, QuotesWhatNeedsItAndReadsBack) {
  EXPECT_EQ(csv_field("plain"), "plain");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  // Inner quotes are doubled, and the field is wrapped in quotes.
  EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  // Blanks inside a value need no quoting, but a leading blank does, as the next case shows.
  EXPECT_EQ(csv_field("PRES012 ctl m1  presen"), "PRES012 ctl m1  presen");
  EXPECT_EQ(csv_field(" lead"), "\" lead\"");
  // NaN is written as an empty field, which the corr check below and the pandas test rely on.
  EXPECT_EQ(csv_number(std::nan("")), "");
  EXPECT_EQ(csv_number(0.1), "0.1");
  // The two are compared as parsed numbers: the written text must read back as the same double as
  // fifteen threes after the point.
  EXPECT_EQ(std::stod(csv_number(1.0 / 3.0)), std::stod("0.333333333333333"));

  std::vector<MetricsRow> rows = {row(1, 2, "RUN, with comma", 1.5), row(1, 3, "RUN \"quoted\"", 2.5)};
  rows[1].m.corr = std::nan("");
  rows[0].field = "PRECC+PRECL";
  const std::string text = metrics_csv(rows);
  const auto records = parse_csv(text);
  // One header record plus the two rows: the quoted comma must split neither a record nor a field.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], metrics_columns());
  for (const auto& r : records) EXPECT_EQ(r.size(), metrics_columns().size());
  // Looks a column up by its name, so the checks do not depend on column order. An unknown name
  // returns "?", which fails the comparison.
  auto at = [&](std::size_t rec, const std::string& name) {
    for (std::size_t k = 0; k < metrics_columns().size(); ++k)
      if (metrics_columns()[k] == name) return records[rec][k];
    return std::string("?");
  };
  EXPECT_EQ(at(1, "run"), "RUN, with comma");
  EXPECT_EQ(at(2, "run"), "RUN \"quoted\"");
  EXPECT_EQ(at(1, "field"), "PRECC+PRECL");
  EXPECT_EQ(at(1, "units"), "degC");
  EXPECT_EQ(at(1, "rmsd"), "1.5");
  EXPECT_EQ(at(2, "corr"), "");
  EXPECT_EQ(text.back(), '\n');
}

// pandas.read_csv opens the file as it is, where pandas is installed.
TEST(MetricsCsv, PandasReadsItAsItIs) {
  // Tries /usr/bin/python3 first, then python3 on the PATH, and takes the first one that can
  // import pandas. If neither can, the test is skipped.
  const std::string python = std::system("/usr/bin/python3 -c 'import pandas' > /dev/null 2>&1") == 0
                                 ? "/usr/bin/python3"
                             : std::system("python3 -c 'import pandas' > /dev/null 2>&1") == 0 ? "python3"
                                                                                               : "";
  if (python.empty()) GTEST_SKIP() << "pandas is not installed";
  vantor::test::TempDir dir;
  std::vector<MetricsRow> rows = {row(1, 2, "RUN, with comma", 1.5), row(1, 3, "RUN \"quoted\"", 2.5)};
  rows[1].m.corr = std::nan("");
  write_metrics_file(dir.file("metrics.csv"), rows);
  // The script asserts two rows of all columns and that the quoted runs read back intact. It also
  // asserts rmsd as float and page as int, NaN only in the second corr, and the column names in
  // the order of metrics_columns joined by commas.
  const std::string script =
      "import pandas as p; d = p.read_csv('" + dir.file("metrics.csv") + "'); assert d.shape == (2, " +
      std::to_string(metrics_columns().size()) +
      "), d.shape; assert list(d['run']) == ['RUN, with comma', 'RUN \"quoted\"'], list(d['run']); "
      "assert d['rmsd'].dtype == float and d['page'].dtype == int; assert d['corr'].isna().tolist() == [False, True]; "
      "assert list(d.columns) == '" +
      [] {
        std::string s;
        for (const auto& c : metrics_columns()) s += (s.empty() ? "" : ",") + c;
        return s;
      }() +
      "'.split(',')";
  // The script's output and any traceback go to out.txt, which is shown when the exit status is
  // not zero.
  const std::string cmd = python + " '" + dir.file("check.py") + "' > '" + dir.file("out.txt") + "' 2>&1";
  test::write_text(dir.file("check.py"), script);
  EXPECT_EQ(std::system(cmd.c_str()), 0) << test::read_text(dir.file("out.txt"));
}

TEST(PanelTitleParts, CutsATitleAtItsWords) {
  // The run is the text before the period that precedes "field:", and trailing blanks are dropped.
  const PanelTitleParts p = panel_title_parts("modelA historical r1i1.   field: TS2   mon: ANNUAL   lev: 1(1000)   ");
  EXPECT_EQ(p.run, "modelA historical r1i1");
  EXPECT_EQ(p.field, "TS2");
  EXPECT_EQ(p.period, "mon: ANNUAL");
  EXPECT_EQ(p.level, "1(1000)");
  const PanelTitleParts q =
      panel_title_parts("PRES012 ctl m1  presen.   field: PRECC+PRECL   mon: JAN   lev: 1(   4)   ens");
  EXPECT_EQ(q.run, "PRES012 ctl m1  presen");
  EXPECT_EQ(q.field, "PRECC+PRECL");
  // Blanks inside the level's parentheses are removed, and the trailing "ens" is not part of the
  // level.
  EXPECT_EQ(q.level, "1(4)");
  const PanelTitleParts s = panel_title_parts("ENS.   field: ZTS   mon: JAN   sig: 5( 500)");
  // A "sig:" level keeps its prefix, whereas "lev:" is dropped.
  EXPECT_EQ(s.level, "sig: 5(500)");
  const PanelTitleParts odd = panel_title_parts("  just a title  ");
  // With no recognised parts, the whole trimmed title becomes the run.
  EXPECT_EQ(odd.run, "just a title");
  EXPECT_EQ(odd.field, "");
}

// Rows by page, quantity, period and level number; colours from the RMS
// difference relative to the row's median.
TEST(Portrait, RowsAndTheirMedians) {
  std::vector<MetricsRow> rows = {row(1, 2, "A", 1.0), row(1, 3, "B", 2.0), row(1, 4, "C", 4.0), row(2, 2, "B", 3.0)};
  // Level number 1 matches "1(1000)", so B still shares the first row with A and C.
  rows[1].level = "1(4)";  // the same level number from another source
  MetricsRow other_level = row(2, 3, "A", 5.0);
  other_level.level = "3(500)";
  rows.push_back(other_level);
  // Three rows result: page 1 level 1, page 2 level 1 (B only) and page 2 level 3 (A only).
  const Portrait p = portrait_of(rows);
  ASSERT_EQ(p.rows.size(), 3u);
  EXPECT_EQ(p.columns, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(p.rows[0].page, 1);
  EXPECT_EQ(p.rows[2].label, "TS2   mon: ANNUAL   lev 3");
  // Row 1: median 2: A -50 %, B 0, C +100 %.
  EXPECT_DOUBLE_EQ(p.relative[0][0], -0.5);
  EXPECT_DOUBLE_EQ(p.relative[0][1], 0.0);
  EXPECT_DOUBLE_EQ(p.relative[0][2], 1.0);
  EXPECT_TRUE(std::isnan(p.relative[1][0])) << "A is not in page 2's first row";
  // 1.0 is also the largest magnitude among the relative values here, which is C's +100 %.
  EXPECT_DOUBLE_EQ(p.limit, 1.0);
  const PortraitGeometry g = portrait_geometry(p);
  // The drawing must be wider than the right edge of the last column and taller than the bottom of
  // the last row.
  EXPECT_GT(g.width, g.cell(0, 2).x + g.cell(0, 2).w);
  EXPECT_GT(g.height, g.cell(2, 0).y + g.cell(2, 0).h);
}

// A Taylor diagram shows the runs of the reference's quantity, and only when there are two or more.
TEST(TaylorDiagram, TwoOrMoreRunsOfTheReferencesQuantity) {
  // On page 1, C's mm day-1 differs from the reference's degC, which leaves A and B. On page 2,
  // B's W m-2 leaves A alone. On page 3, B has no correlation, which again leaves A alone. So only
  // page 1 has two runs, and only it gets a diagram.
  std::vector<MetricsRow> rows = {row(1, 2, "A", 1.0), row(1, 3, "B", 2.0),          row(1, 4, "C", 2.0, "mm day-1"),
                                  row(2, 2, "A", 1.0), row(2, 3, "B", 1.0, "W m-2"), row(3, 2, "A", 1.0),
                                  row(3, 3, "B", 1.0)};
  rows.back().m.corr = std::nan("");  // a constant field: no correlation
  const std::vector<TaylorDiagram> d = taylor_diagrams(rows);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].page, 1);
  ASSERT_EQ(d[0].points.size(), 2u);
  EXPECT_EQ(d[0].points[0].label, "A");
  // B is panel 3, so its std_ratio is 1.0 + 0.03.
  EXPECT_DOUBLE_EQ(d[0].points[1].std_ratio, 1.03);
}

TEST(PageNames, FieldsPeriodsAndRuns) {
  TwinPanels twin;
  twin.readable = true;
  for (const char* title :
       {"RUN A.   field: TS   mon: JAN   lev: 1(1000)", "RUN B.   field: TS   mon: JAN   lev: 1(1000)",
        "OBS.   field: CRU_TOBS   mon: JAN   lev: 1(1000)"}) {
    TwinField f;
    f.long_name = title;
    f.title = panel_title_parts(title);
    f.expression = f.title.field;
    twin.pages[1].push_back(f);
  }
  // Two pages are asked for. Page 2 has no fields in the twin, so its name is empty.
  const std::vector<PageName> names = page_names(2, twin, {});
  ASSERT_EQ(names.size(), 2u);
  // Fields and runs are each listed once, in order of appearance: TS from the two runs comes
  // first, then CRU_TOBS. The shared period appears once.
  EXPECT_EQ(names[0].text(), "TS, CRU_TOBS \xC2\xB7 mon: JAN \xC2\xB7 RUN A, RUN B, OBS");
  EXPECT_EQ(names[1].text(), "");
}

}  // namespace
}  // namespace vantor::plot
