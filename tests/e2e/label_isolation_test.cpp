// A block's titles and labels come from its own reads: the title, level and
// period labels of its page and its listing lines are the same alone and
// after any other block, whatever levels and samples that block's file had,
// under every setting of the month switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_rig.h"
#include "sources/ccc_file_writer.h"
#include "sources/cru_file_writer.h"
#include "support/regular_coordinates.h"

namespace vantor::e2e {
namespace {

struct Block {
  const char* what;
  std::vector<std::string> lines;  // panel lines
  int panels = 1;                  // each with its (empty) list of contour lines
};

Block single(const char* what, int run, int period, int level, const char* name) {
  return {what, {panel_line(1, run, period, period, 1, level, 0, {name})}};
}

std::string text_of(const std::vector<Block>& blocks) {
  std::string r;
  for (const auto& b : blocks) {
    r += "  pa\n";
    for (const auto& l : b.lines) r += l + "\n";
    for (int p = 0; p < b.panels; ++p) r += "*\n";
  }
  return r + "==========\n";
}

// What names a page: its title lines in data_gcm, and a subtitle that names
// the second line of a difference. (Area means and statistics are numbers,
// which depend on the land-sea mask that carries from block to block.)
std::vector<std::string> page_titles(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.rfind("title='", 0) == 0) out.push_back(l);
    if (l.rfind("subtitle='minus: ", 0) == 0) out.push_back(l.substr(0, l.find("'  subtitle2=")));
  }
  return out;
}

// The period lines of the listing: "  ", the period label and the subtitle,
// unless that holds area means.
std::vector<std::string> listing_periods(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.rfind("  mon:", 0) != 0 && l.rfind("  day:", 0) != 0) continue;
    out.push_back(l.size() > 15 && l.compare(15, 6, "globe=") == 0 ? l.substr(0, 12) : l);
  }
  return out;
}

class LabelIsolation : public E2eRun {
 protected:
  void SetUp() override {
    const test::HistVar ts{"TS", std::string("K"), [](int i, int, int, int t) { return 270.0 + t + 0.01 * i; }};
    // Twelve months of a land-surface run.
    slot(1, "twelve", land_run("twelve months", {ts}));
    // Three sigma levels and five uneven samples.
    test::HistoryDesc levels = land_run("three levels", {ts}, {10, 40, 100, 200, 300});
    levels.levels = {0.2, 0.5, 0.9925};
    levels.vars.push_back({"T", std::string("K"), [](int, int, int k, int t) { return 250.0 + k + t; },
                           test::Shape::Levels});
    slot(2, "levels", levels);
    // Another grid, three samples and two levels.
    test::HistoryDesc coarse;
    coarse.nlon = 48;
    coarse.nlat = 40;
    coarse.title = "coarse";
    coarse.times = {15, 45, 75};
    coarse.levels = {0.3, 0.7};
    coarse.vars.push_back({"TS", std::string("K"), [](int, int j, int, int t) { return 260.0 + j + t; }});
    slot(3, "coarse", coarse);
    // A file read by its coordinates: twelve months from July, counted in months.
    test::HistoryDesc july = land_run("from july", {ts}, test::even_times(12, 0.0, 1.0));
    july.time_units = "months since 2001-07-01";
    slot(4, "july", july);
    test::add_regular_coordinates(dir.file("runs/july.nc"));
    // The other model's ten levels and twelve months; the climatology.
    test::write_ccc_file(dir.file("runs/ccc51_te.mon"), {.months = 12, .levels = 10},
                         [](int m, int l, int, int) { return 273.16 + m + 0.1 * l; });
    test::write_ccc_file(dir.file("runs/ccc51_gt.mon"), {}, [](int m, int, int, int) { return 273.16 + m; });
    slots[51] = "runs/ccc51";
    std::filesystem::create_directories(dir.path() / "Cru");
    test::write_cru_file(dir.file("Cru/ctmp8190.dat"), [](int m, int, int) { return 10.0 * m; });
    climatology = "climatology_dir = " + dir.path().string() + "\n";
  }

  const std::vector<Block>& blocks() {
    static const std::vector<Block> b = {
        single("twelve months, March", 1, 3, 1, "TS"),
        single("twelve months, year", 1, 0, 1, "TS"),
        single("levels, level 2, sample 4", 2, 4, 2, "T"),
        single("levels, level 3, year", 2, 0, 3, "T"),
        single("levels, surface, sample 5", 2, 5, 1, "TS"),
        single("other grid, sample 2", 3, 2, 1, "TS"),
        single("failed read of the levels file", 2, 4, 2, "NOSUCH"),
        single("by coordinates, January", 4, 1, 1, "TS"),
        single("by coordinates, year", 4, 0, 1, "TS"),
        single("failed read by coordinates", 4, 2, 1, "NOSUCH"),
        single("other model, level 3", 51, 2, 3, "CCC_TE"),
        single("other model, surface", 51, 4, 1, "CCC_GT"),
        single("climatology, May", 1, 5, 1, "CRU_TOBS"),
        {"difference of a file by coordinates and one by index",
         {panel_line(-1, 4, 7, 7, 1, 1, 0, {"TS"}), panel_line(-1, 2, 3, 3, 1, 1, 0, {"TS"})}},
        {"two panels of other levels and samples",
         {panel_line(2, 2, 2, 2, 1, 3, 0, {"T"}), panel_line(2, 3, 3, 3, 1, 2, 0, {"TS"})},
         2},
    };
    return b;
  }

  // Runs `request` with the month switches `switches`; the page titles and
  // the listing's period lines.
  void run_blocks(const std::vector<Block>& request, const std::string& switches, std::vector<std::string>& titles,
                  std::vector<std::string>& periods) {
    extra_site = climatology + switches;
    ASSERT_EQ(run(text_of(request)), 0) << listing;
    titles = page_titles(lines("data_gcm"));
    periods = listing_periods(lines("out_gcm"));
  }

  std::string climatology;
};

TEST_F(LabelIsolation, TitlesAndLabelsAreThoseOfTheBlocksOwnReads) {
  for (const std::string switches : {"", "lmonths = off\n", "lseas3 = on\n", "lmonths = off\nljanjul = on\n"}) {
    SCOPED_TRACE("switches: " + switches);
    std::vector<std::vector<std::string>> titles_alone, periods_alone;
    for (const Block& b : blocks()) {
      std::vector<std::string> t, p;
      run_blocks({b}, switches, t, p);
      ASSERT_FALSE(t.empty()) << b.what;
      titles_alone.push_back(t);
      periods_alone.push_back(p);
    }
    // Every block after every other: one request per target.
    for (std::size_t target = 0; target < blocks().size(); ++target) {
      std::vector<Block> request;
      std::vector<std::string> want_titles, want_periods, names;
      for (std::size_t k = 0; k < blocks().size(); ++k) {
        request.push_back(blocks()[k]);
        request.push_back(blocks()[target]);
        for (std::size_t b : {k, target}) {
          want_titles.insert(want_titles.end(), titles_alone[b].begin(), titles_alone[b].end());
          want_periods.insert(want_periods.end(), periods_alone[b].begin(), periods_alone[b].end());
        }
      }
      std::vector<std::string> titles, periods;
      run_blocks(request, switches, titles, periods);
      EXPECT_EQ(titles, want_titles) << "titles of " << blocks()[target].what << " after each block";
      EXPECT_EQ(periods, want_periods) << "listing of " << blocks()[target].what << " after each block";
    }
  }
}

// The labels of a file read by its coordinates name the calendar month read,
// whatever the month switches say; a file read by index keeps its rules.
TEST_F(LabelIsolation, CalendarMonthsAreLabelledByTheirMonthUnderEverySwitch) {
  const std::vector<Block> request = {single("by coordinates, January", 4, 1, 1, "TS"),
                                      single("by coordinates, year", 4, 0, 1, "TS"),
                                      single("twelve months, March", 1, 3, 1, "TS")};
  struct Case {
    std::string switches;
    std::vector<std::string> labels;  // of the three blocks, as the titles show them
  };
  const std::vector<Case> cases = {
      {"", {"mon: JAN", "mon: ANNUAL", "mon: MAR"}},
      {"lmonths = off\n", {"mon: JAN", "mon: ANNUAL", "day:  90.0"}},
      {"lseas3 = on\n", {"mon: DJF", "mon: ANNUAL", "mon: FMA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("switches: " + c.switches);
    std::vector<std::string> titles, periods;
    run_blocks(request, c.switches, titles, periods);
    std::vector<std::string> t;
    for (const auto& l : titles) {
      if (l.rfind("title='", 0) == 0) t.push_back(l);
    }
    ASSERT_EQ(t.size(), c.labels.size());
    for (std::size_t k = 0; k < t.size(); ++k) {
      EXPECT_NE(t[k].find("   " + c.labels[k] + "   "), std::string::npos) << t[k];
    }
    ASSERT_EQ(periods.size(), c.labels.size());
    for (std::size_t k = 0; k < periods.size(); ++k) {
      std::string want = c.labels[k];
      want.resize(10, ' ');  // the listing shows ten characters of the label
      EXPECT_EQ(periods[k].substr(2, 10), want) << periods[k];
    }
  }
}

}  // namespace
}  // namespace vantor::e2e
