// Panel titles and labels name what the panel read: the other model's level
// as read, the month of a monthly climatology, the substitute of a variable a
// run does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_rig.h"
#include "sources/ccc_file_writer.h"
#include "sources/cru_file_writer.h"

namespace vantor::e2e {
namespace {

std::vector<std::string> titles(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.rfind("title='", 0) == 0) out.push_back(l);
  }
  return out;
}

std::string request(const std::vector<std::string>& panel_lines) {
  std::string r;
  for (const auto& l : panel_lines) r += "  pa\n" + l + "\n*\n";
  return r + "==========\n";
}

class PanelLabels : public E2eRun {};

TEST_F(PanelLabels, TheOtherModelsLevelIsTheLevelItRead) {
  std::filesystem::create_directories(dir.path() / "runs");
  test::write_ccc_file(dir.file("runs/ccc51_te.mon"), {.months = 12, .levels = 10},
                       [](int m, int l, int, int) { return 273.16 + m + 0.1 * l; });
  slots[51] = "runs/ccc51";
  // Level 0 and level 14 both read the tenth (lowest) level, 0.98 of the
  // surface pressure; level 3 reads the third.
  ASSERT_EQ(run(request({panel_line(1, 51, 1, 1, 1, 0, 0, {"CCC_TE"}), panel_line(1, 51, 1, 1, 1, 14, 0, {"CCC_TE"}),
                         panel_line(1, 51, 1, 1, 1, 3, 0, {"CCC_TE"})})),
            0)
      << listing;
  const auto t = titles(lines("data_gcm"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NE(t[0].find("lev:10( 980)"), std::string::npos) << t[0];
  EXPECT_NE(t[1].find("lev:10( 980)"), std::string::npos) << t[1];
  EXPECT_NE(t[2].find("lev: 3(  88)"), std::string::npos) << t[2];
}

TEST_F(PanelLabels, AMonthlyClimatologyNamesItsMonthWhateverRanBefore) {
  std::filesystem::create_directories(dir.path() / "Cru");
  test::write_cru_file(dir.file("Cru/ctmp8190.dat"), [](int m, int, int) { return 10.0 * m; });
  extra_site = "climatology_dir = " + dir.path().string() + "\n";
  // A run whose history has one sample: before the fix a January panel of
  // the climatology after it was labelled by the history's one sample.
  test::HistoryDesc one = land_run("one sample", {{"TS", std::string("K"), [](int, int, int, int) { return 280.0; }}},
                                   {15.5});
  slot(1, "one", one);
  ASSERT_EQ(run(request({panel_line(1, 1, 1, 1, 1, 1, 0, {"CRU_TOBS"}), panel_line(1, 1, 1, 1, 1, 1, 0, {"TS"}),
                         panel_line(1, 1, 1, 1, 1, 1, 0, {"CRU_TOBS"}), panel_line(1, 1, 7, 7, 1, 1, 0, {"CRU_TOBS"})})),
            0)
      << listing;
  const auto t = titles(lines("data_gcm"));
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NE(t[0].find("mon: JAN"), std::string::npos) << t[0];
  EXPECT_NE(t[2].find("mon: JAN"), std::string::npos) << t[2];
  EXPECT_NE(t[3].find("mon: JUL"), std::string::npos) << t[3];
  EXPECT_EQ(t[0], t[2]);
}

TEST_F(PanelLabels, ARunWithoutEvaporationTakesItFromTheLatentHeatFlux) {
  // No AVAP and no PRECIP: evaporation from QFLR, precipitation PRECL + PRECC.
  slot(1, "noavap",
       land_run("no avap", {{"QFLR", std::string("W/m2"), [](int, int, int, int) { return 2510400.0 / 86400.0; }},
                            {"PRECL", std::string("m/s"), [](int, int, int, int) { return 2.0 / 86400000.0; }},
                            {"PRECC", std::string("m/s"), [](int, int, int, int) { return 1.0 / 86400000.0; }}}));
  ASSERT_EQ(run(request({panel_line(1, 1, 0, 0, 1, 1, 0, {"PME"}), panel_line(1, 1, 0, 0, 1, 1, 0, {"AVAP"})})), 0)
      << listing;
  const auto l = lines("data_gcm");
  std::vector<std::string> subtitles;
  for (const auto& s : l) {
    if (s.rfind("subtitle=", 0) == 0) subtitles.push_back(s);
  }
  ASSERT_EQ(subtitles.size(), 2u);
  // P - E = 3 - 1 mm/day everywhere; E alone 1 mm/day.
  EXPECT_NE(subtitles[0].find("globe=   2.000"), std::string::npos) << subtitles[0];
  EXPECT_NE(subtitles[1].find("globe=   1.000"), std::string::npos) << subtitles[1];
  // The one-line netCDF message of each missing variable stays.
  EXPECT_NE(listing.find("Variable not found"), std::string::npos) << listing;
}

TEST_F(PanelLabels, TheListingLabelsEachPanelOfAPageByTheFileItRead) {
  const test::HistVar ts{"TS", std::string("K"), [](int, int, int, int t) { return 270.0 + t; }};
  slot(1, "twelve", land_run("twelve months", {ts}));
  slot(2, "one", land_run("one sample", {ts}, {15.5}));
  // Panel 1 reads March of a twelve-month run, panel 2 the one sample of another run.
  ASSERT_EQ(run("  pa\n" + panel_line(2, 1, 3, 3, 1, 1, 0, {"TS"}) + "\n" + panel_line(2, 2, 3, 3, 1, 1, 0, {"TS"}) +
                "\n*\n*\n==========\n"),
            0)
      << listing;
  const auto t = titles(lines("data_gcm"));
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NE(t[0].find("mon: MAR"), std::string::npos) << t[0];
  EXPECT_NE(t[1].find("mon: ANNUAL"), std::string::npos) << t[1];
  std::vector<std::string> periods;
  for (const auto& l : lines("out_gcm")) {
    if (l.rfind("  mon:", 0) == 0) periods.push_back(l.substr(0, 12));
  }
  EXPECT_EQ(periods, (std::vector<std::string>{"  mon: MAR  ", "  mon: ANNUA"}));
}

TEST_F(PanelLabels, EachLineOfADifferenceIsLabelledByTheFileItRead) {
  const test::HistVar ts{"TS", std::string("K"), [](int, int, int, int t) { return 270.0 + t; }};
  slot(1, "twelve", land_run("twelve months", {ts}));
  slot(2, "one", land_run("one sample", {ts}, {15.5}));
  ASSERT_EQ(run("  pa\n" + panel_line(-1, 1, 3, 3, 1, 1, 0, {"TS"}) + "\n" + panel_line(-1, 2, 3, 3, 1, 1, 0, {"TS"}) +
                "\n*\n==========\n"),
            0)
      << listing;
  const auto l = lines("data_gcm");
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0].rfind("title='diff : twelve months.", 0), 0u) << l[0];
  EXPECT_NE(l[0].find("mon: MAR"), std::string::npos) << l[0];
  EXPECT_EQ(l[1].rfind("subtitle='minus: one sample.", 0), 0u) << l[1];
  EXPECT_NE(l[1].find("mon: ANNUAL"), std::string::npos) << l[1];
}

}  // namespace
}  // namespace vantor::e2e
