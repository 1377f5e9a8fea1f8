// dopanel over an in-memory history: the plot file, the summary listing and the field sources.
#include "panel/panel_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "panel_rig.h"
#include "text/fatal.h"

namespace vantor::testing {
namespace {

// The separator line the summary listing writes before each new heading.
const std::string kDashes(80, '-');

// Builds the expected rows and zonal lines; n of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

using PanelProcessorTest = PanelRig;

TEST_F(PanelProcessorTest, OnePanelOfAConstantField) {
  fetch.set("TS", 5.0, "@S@o@N@C");
  line(1, 1, 1, 1, {"TS"});
  req.CONTOUR[0][0] = "cont 1";
  page(1);
  run_page();

  // For a constant field the global, hemispheric and range figures are all the constant; the same
  // text is the subtitle and the listing's month line.
  const std::string mean = "globe=   5.000  sh=   5.000   nh=   5.000 range=   5.000    5.000";
  std::vector<std::string> want = {
      "title='run 1.   field: TS   mon: JAN   lev: 1( 500)'",
      "subtitle='" + mean + "'  subtitle2=' '",
      "nlon=  96  nlat=  48  ipole= 0  npanel=   1  nname=   1  nhead=6  nterm=9",
      "cont 1",
      " ",
      "   iworld=101",
      "real TS(  96,  48), anorm   anorm= 0.19900000E+03   readf TS '(i5)'",
  };
  // The expected numbers fit anorm = 999 divided by the largest value, truncated: 999/5 gives 199,
  // and 5*199 prints as 995 at every one of the 96 x 48 points.
  for (int j = 0; j < 48; ++j) want.push_back(repeat("  995", 96));
  want.push_back("TS= 1.0001*TS/anorm #");
  want.push_back("field=TS #");
  // A flat zonal profile of 5 gets the axis 5 - 0.6 to 5 + 0.6 with incz 6 and jncz 4.
  want.push_back(
      "real:y zonfield (  48), zonfieldl(  48), zonfieldo(  48)   real zmin,zmax   integer incz,jncz"
      "   character cunits(8)   zmin= 0.44000000E+01   zmax= 0.56000000E+01   incz=     6   jncz=     4"
      "   cunits='@S@o@N@C'   anorm=1.");
  want.push_back("readf zonfield  '(e13.5)'   .* all:");
  want.push_back(repeat("  0.50000E+01", 48));
  want.push_back("readf zonfieldl '(e13.5)'   .* land:");
  want.push_back(repeat("  0.50000E+01", 48));
  // Land means match the all-points means here, while every ocean latitude carries the -9999 flag.
  want.push_back("readf zonfieldo '(e13.5)'   .* ocean:");
  want.push_back(repeat(" -0.99990E+04", 48));
  want.push_back("");
  EXPECT_EQ(plot_lines(), want);

  // Blank, dashes, blank, the heading with field, title and history file (run 1 reads PRES012),
  // blank, then the month line.
  const std::vector<std::string> listing = {
      "", kDashes,
      "", "field: TS         title: run 1             file: ./Runpres/PRES012             ",
      "", "  mon: JAN     " + mean};
  EXPECT_EQ(summary_lines(), listing);
}

// A field without any value (every point a failed read's flag): no scale is
// made from the empty range; the zonal axis is that of profiles all at zero,
// bottom below top, and no warning is written.
TEST_F(PanelProcessorTest, AFieldWithoutAnyValueGetsTheAxisOfZeroProfiles) {
  fetch.set("TS", -1.0e20, "@S@o@N@C");
  line(1, 1, 1, 1, {"TS"});
  page(1);
  ::testing::internal::CaptureStdout();
  run_page();
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Stdout must not hold the zonal-mean warning.
  EXPECT_EQ(out.find("zonmean"), std::string::npos) << out;
  const std::vector<std::string> lines = plot_lines();
  bool seen = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // Only the zonal declaration line is checked; its data rows sit at offsets 2, 4 and 6 after
    // it.
    if (lines[n].rfind("real:y zonfield", 0) != 0) continue;
    seen = true;
    // With no values the axis is that of a zero profile: -0.6 to 0.6, as in the constant case
    // shifted to zero.
    EXPECT_NE(lines[n].find("zmin=-0.60000000E+00   zmax= 0.60000000E+00   incz=     6   jncz=     4"),
              std::string::npos)
        << lines[n];
    ASSERT_LT(n + 6, lines.size());
    for (std::size_t k = 2; k <= 6; k += 2) EXPECT_EQ(lines[n + k], repeat(" -0.99990E+04", 48));
  }
  EXPECT_TRUE(seen);
}

TEST_F(PanelProcessorTest, FieldRowsStartAtTheMiddleLongitude) {
  // 1 at longitude 1, 2 at longitude 49, so anorm is 999/2 truncated to 499.
  fetch.set("TS", [](int i, int j) { return i == 1 ? 1.0 : (i == 49 ? 2.0 : 0.0); });
  LandMask mask{};
  mask.fill(1);
  fetch.set_mask(mask);
  line(1, 1, 1, 1, {"TS"});
  page(1);
  run_page();
  const auto lines = plot_lines();
  // Six heading lines, the declaration, 48 rows, two statements, the zonal declaration, three
  // readf/data pairs and an empty line make 65.
  ASSERT_EQ(lines.size(), 65u);
  // anorm = 499: each row starts with longitude 49 (998) and has longitude 1 (499) in column 49.
  const std::string row = "  998" + repeat("    0", 47) + "  499" + repeat("    0", 47);
  for (int j = 7; j < 55; ++j) EXPECT_EQ(lines[static_cast<std::size_t>(j)], row) << j;
}

TEST_F(PanelProcessorTest, PanelWithoutNamesWritesNothing) {
  fetch.set("TS", 1.0);
  line(1, 1, 1, 1, {});
  page(1);
  run_page();
  EXPECT_TRUE(plot_lines().empty());
  EXPECT_TRUE(summary_lines().empty());
  // With no names not even a read is made.
  EXPECT_TRUE(fetch.calls.empty());
}

TEST_F(PanelProcessorTest, TwoNamesShareOneHeaderAndOneClose) {
  fetch.set("TS", 1.0);
  fetch.set("TG", 2.0);
  line(1, 1, 1, 1, {"TS", "TG"}, "TS - TG");
  page(1);
  run_page();
  const auto lines = plot_lines();
  // Each name adds a declaration, 48 rows and its rescaling line (50 lines); the nine closing
  // lines come once.
  ASSERT_EQ(lines.size(), 6u + 2u * 50u + 9u);
  EXPECT_EQ(lines[6], "real TS(  96,  48), anorm   anorm= 0.99900000E+03   readf TS '(i5)'");
  // TS at 1 gives anorm 999 and TG at 2 gives 499, each scaled on its own.
  EXPECT_EQ(lines[56], "real TG(  96,  48), anorm   anorm= 0.49900000E+03   readf TG '(i5)'");
  EXPECT_EQ(lines[106], "field=TS-TG #");
  // The expression is not just the field: the subtitle is the run title.
  EXPECT_EQ(lines[1], "subtitle='run 1'  subtitle2=' '");
}

// With the difference switch on, two lines make one panel; 10 - 4 gives 6 everywhere and anorm
// 999/6, truncated to 166.
TEST_F(PanelProcessorTest, DifferenceBlockPlotsLineOneMinusLineTwo) {
  fetch.set("TS", 10.0, " ", 1);
  fetch.set("TS", 4.0, " ", 2);
  line(1, 1, 1, 1, {"TS"});
  line(2, 2, 1, 1, {"TS"});
  page(1, 1);
  run_page();
  for (int i = 0; i < kStdPoints; ++i) ASSERT_EQ(last.field[static_cast<std::size_t>(i)], 6.0);
  // The first line's own values are kept beside the difference.
  EXPECT_EQ(last.first_line[0], 10.0);
  const auto lines = plot_lines();
  EXPECT_EQ(lines[0], "title='diff : run 1.   field: TS   mon: JAN   lev: 1( 500)'");
  EXPECT_EQ(lines[1], "subtitle='minus: run 2.   field: TS   mon: JAN   lev: 1( 500)'  subtitle2=' '");
  EXPECT_EQ(lines[6], "real TS(  96,  48), anorm   anorm= 0.16600000E+03   readf TS '(i5)'");
}

TEST_F(PanelProcessorTest, StandardDeviationPanelIsLabelledSd) {
  fetch.set("TS", 3.0, " ", 1);
  fetch.set("TS", 7.0, " ", 2);
  // Run -2 is the two-member ensemble of slots 1 and 2: values 3 and 7 have mean 5, and the SD
  // prefix gives the spread 2.
  line(1, -2, 1, 1, {"SDTS"});
  page(1);
  run_page();
  EXPECT_DOUBLE_EQ(last.field[0], 2.0);
  const auto lines = plot_lines();
  // The title names the last member read (run 2) and the count with "sd".
  EXPECT_EQ(lines[0], "title='run 2.   field: SDTS   mon: JAN   lev: 1( 500)   mult: 2sd'");
  const auto listing = summary_lines();
  ASSERT_GE(listing.size(), 4u);
  EXPECT_EQ(listing[3], "field: SDTS       title: run 2             file: ./Runpres/PRES013    mult: 2sd");

  // A mean of the same ensemble on the next page stays "av".
  line(1, -2, 1, 1, {"TS"});
  run_page();
  EXPECT_EQ(plot_lines()[65], "title='run 2.   field: TS   mon: JAN   lev: 1( 500)   mult: 2av'");
}

TEST_F(PanelProcessorTest, AStandardDeviationPanelLeavesTheNextPanelAMean) {
  fetch.set("TS", 3.0, " ", 1);
  fetch.set("TS", 7.0, " ", 2);
  line(1, -2, 1, 1, {"SDTS"});
  page(1);
  run_page();
  EXPECT_DOUBLE_EQ(last.field[0], 2.0);
  line(1, -2, 1, 1, {"TS"});
  run_page();
  // The same ensemble without the SD prefix gives the mean 5 again.
  EXPECT_DOUBLE_EQ(last.field[0], 5.0);
}

// Ensemble A in slots 1..5, B in 11..15: member anomalies 1, -1, 1, -1, 0 about
// the means 0 (A) and d (B), so both spreads are sqrt(0.8), se = sqrt(0.4) and
// t = d / 0.632: 3.16, 2.53, 2.06 and 0.79 for d = 2.0, 1.6, 1.3, 0.5 by longitude.
class SignificancePanel : public PanelRig {
 protected:
  // The difference repeats every four longitudes.
  static double d(int i) {
    static const double ds[4] = {2.0, 1.6, 1.3, 0.5};
    return ds[(i - 1) % 4];
  }
  // Slots 1..5 hold the anomalies alone and slots 11..15 the same anomalies on top of d.
  void SetUp() override {
    const double anomaly[5] = {1.0, -1.0, 1.0, -1.0, 0.0};
    for (int m = 1; m <= 5; ++m) {
      const double a = anomaly[m - 1];
      fetch.set("TS", a, "K", m);
      fetch.set(
          "TS", [a](int i, int) { return d(i) + a; }, "K", 10 + m);
    }
  }
  void run_test(int level) {
    // Run -5 asks for a five-member ensemble; the level field carries the significance level.
    line(1, -5, 1, level, {"ZTS"});
    page(1);
    run_page();
  }
};

TEST_F(SignificancePanel, Levels) {
  struct Case {
    int level;
    double want[4];
  };
  // Level 0 keeps every difference; level 2 keeps only t = 3.16, level 5 also 2.53, level 10 also
  // 2.06; level 3 gives the values listed.
  const Case cases[] = {
      {0, {2.0, 1.6, 1.3, 0.5}},  {2, {2.0, 0.0, 0.0, 0.0}},  {5, {2.0, 1.6, 0.0, 0.0}},
      {10, {2.0, 1.6, 1.3, 0.0}}, {3, {2.5, 2.5, 7.5, 55.0}},
  };
  for (const auto& c : cases) {
    run_test(c.level);
    for (int i = 1; i <= 8; ++i) {
      // Row 21, longitudes 1 to 8, two cycles of d.
      EXPECT_NEAR(last.field[static_cast<std::size_t>(i - 1 + 96 * 20)], c.want[(i - 1) % 4], 1e-12)
          << "level " << c.level << " longitude " << i;
    }
    // Significance fields carry no units.
    EXPECT_TRUE(last.units.blank());
  }
}

TEST_F(SignificancePanel, ReadsSpreadsThenMeansAtLevelOne) {
  run_test(5);
  // Four reads of five members each, always at level 1.
  ASSERT_EQ(fetch.calls.size(), 20u);
  // Slots alternate A, B, A, B, five members each, even though level 5 was asked.
  const int slots[4] = {1, 11, 1, 11};
  for (int r = 0; r < 4; ++r) {
    for (int m = 0; m < 5; ++m) {
      const auto& c = fetch.calls[static_cast<std::size_t>(5 * r + m)];
      EXPECT_EQ(c.irun, slots[r] + m);
      EXPECT_EQ(c.lev, 1);
    }
  }
  const auto lines = plot_lines();
  // "sig:" replaces "lev:" and the title names the last slot read, 15.
  EXPECT_EQ(lines[0], "title='run 15.   field: ZTS   mon: JAN   sig: 5( 500)   mult: 5av'");
  EXPECT_NE(lines[64 - 9 + 2].find("cunits=' '"), std::string::npos);
}

// ndof = -2*run - 2: five, eight and ten members give 8, 14 and 18; runs -3, -4, -9 and 5 give 4,
// 6, 16 and -12 and are rejected.
TEST_F(PanelProcessorTest, SignificanceNeedsFiveEightOrTenMembers) {
  fetch.set("TS", 1.0);
  page(1);
  for (int run : {-3, -4, -9, 5}) {
    line(1, run, 1, 5, {"ZTS"});
    try {
      run_page();
      ADD_FAILURE() << "run " << run << " was accepted";
    } catch (const Fatal& f) {
      ASSERT_EQ(f.lines.size(), 1u);
      EXPECT_EQ(f.lines[0], " Error in Dopanel: ndof= " + std::to_string(-2 * run - 2));
    }
  }
}

TEST_F(PanelProcessorTest, TheThreeGeopotentialLevelsAreOrdinaryFields) {
  fetch.set("Z500", 550.0, "dam");
  line(1, 1, 1, 1, {"Z500"});
  page(1);
  run_page();
  // Z500 is read once under its own name.
  ASSERT_EQ(fetch.calls.size(), 1u);
  EXPECT_EQ(fetch.calls[0].name, "Z500");
  EXPECT_EQ(plot_lines()[0], "title='run 1.   field: Z500   mon: JAN   lev: 1( 500)'");
}

TEST_F(PanelProcessorTest, PmeAppendsToFort111InEveryPanel) {
  fetch.set("PRECIP", 4.0);
  fetch.set("AVAP", 1.5);
  // Period 0 with the PME name: PRECIP 4 minus AVAP 1.5 is 2.5.
  line(1, 1, 0, 1, {"PME"});
  page(1);
  run_page();
  run_page();
  // Closing flushes fort.111 before it is read.
  panel->pme.close();
  const auto lines = read_lines("fort.111");
  // Each panel appends 576 lines of 8 values, the 4608 points of one field.
  ASSERT_EQ(lines.size(), 2u * 576u);
  for (const auto& l : lines) ASSERT_EQ(l, repeat(" 0.25000000E+01", 8));
}

TEST_F(PanelProcessorTest, VectorCallPlotsTheSecondComponent) {
  fetch.set("U", 1.0);
  fetch.set("V", 2.0);
  line(1, 1, 1, 1, {"U"});
  page(1);
  // The second call passes the vector names and expressions; its block of 65 lines follows the
  // first.
  call(1);
  call(1, true);
  const auto lines = plot_lines();
  ASSERT_EQ(lines.size(), 130u);
  EXPECT_EQ(lines[65 + 6], "real V(  96,  48), anorm   anorm= 0.49900000E+03   readf V '(i5)'");
  EXPECT_EQ(lines[65 + 56], "field=V #");
  EXPECT_EQ(fetch.calls.back().name, "V");
}

TEST_F(PanelProcessorTest, MultiPanelPageComparesWithPanelOne) {
  // Panel 1 holds j and panel 2 j + 20, so they differ by a constant.
  fetch.set(
      "TS", [](int, int j) { return static_cast<double>(j); }, " ", 1);
  fetch.set(
      "TS", [](int, int j) { return j + 20.0; }, " ", 2);
  line(1, 1, 1, 1, {"TS"});
  line(2, 2, 1, 1, {"TS"});
  page(2);
  run_page();
  const auto lines = plot_lines();
  ASSERT_EQ(lines.size(), 130u);
  EXPECT_NE(lines[1].find("'  subtitle2=' '"), std::string::npos);
  // Panel 2 is compared with panel 1: mean difference -20, zero rms difference once the mean is
  // removed, and correlation 1.
  EXPECT_NE(lines[65 + 1].find("'  subtitle2='dmean= -20.000  rmsdf=   0.000  corr=   1.000'"), std::string::npos);
  EXPECT_NE(lines[2].find("npanel=   2"), std::string::npos);
  // Panel 1's axis covers its own means (1..48); panel 2's the page so far (1..68).
  EXPECT_NE(lines[57].find("zmin= 0.00000000E+00   zmax= 0.50000000E+02   incz=     5   jncz=     4"),
            std::string::npos);
  EXPECT_NE(lines[65 + 57].find("zmin= 0.00000000E+00   zmax= 0.70000000E+02   incz=     7   jncz=     2"),
            std::string::npos);

  // Skips the ten characters of "subtitle='" and stops at the closing quote.
  const std::string sub1 = lines[1].substr(10, lines[1].find('\'', 10) - 10);
  const std::string sub2 = lines[66].substr(10, lines[66].find('\'', 10) - 10);
  // Both headings come first, then both month lines, then the comparison indented 15 spaces.
  const std::vector<std::string> listing = {
      "",
      kDashes,
      "",
      "field: TS         title: run 1              file: ./Runpres/PRES012             ",
      "field: TS         title: run 2              file: ./Runpres/PRES013             ",
      "",
      "  mon: JAN     " + sub1,
      "  mon: JAN     " + sub2,
      std::string(15, ' ') + "dmean= -20.000  rmsdf=   0.000  corr=   1.000"};
  EXPECT_EQ(summary_lines(), listing);
}

TEST_F(PanelProcessorTest, HeadingIsWrittenOnlyWhenTheExpressionChanges) {
  fetch.set("TS", 1.0);
  fetch.set("TSO", 1.0);
  line(1, 1, 1, 1, {"TS"});
  page(1);
  run_page();
  // A new period under the same expression adds only a blank and its month line.
  iper[0] = 2;
  run_page();
  line(1, 1, 1, 1, {"TSO"});
  run_page();
  const auto listing = summary_lines();
  // 6 lines for the first heading block, 2 for February, 6 for the TSO heading block.
  ASSERT_EQ(listing.size(), 14u);
  EXPECT_EQ(listing[1], kDashes);
  EXPECT_EQ(listing[5].substr(0, 15), "  mon: JAN     ");
  EXPECT_EQ(listing[6], "");
  EXPECT_EQ(listing[7].substr(0, 15), "  mon: FEB     ");
  EXPECT_EQ(listing[9], kDashes);
  EXPECT_EQ(listing[11].substr(0, 16), "field: TSO      ");
}

TEST_F(PanelProcessorTest, ApostrophesInQuotedTextsAreDoubled) {
  titled.title_prefix = "O'Neil ";
  fetch.set("TS", 1.0, "it's");
  line(1, 1, 1, 1, {"TS"}, "TS*2");
  page(1);
  run_page();
  const auto lines = plot_lines();
  // Apostrophes are doubled in the title, the subtitle and the units.
  EXPECT_EQ(lines[0], "title='O''Neil 1.   field: TS*2   mon: JAN   lev: 1( 500)'");
  EXPECT_EQ(lines[1], "subtitle='O''Neil 1'  subtitle2=' '");
  EXPECT_NE(lines[57].find("cunits='it''s'   anorm=1."), std::string::npos);
}

TEST_F(PanelProcessorTest, LongTitlesAreCutAtOneHundredCharacters) {
  fetch.set("TS", 1.0);
  const std::string expr = "TS+" + std::string(120, '1');
  line(1, 1, 1, 1, {"TS"}, expr);
  page(1);
  run_page();
  const std::string full = "run 1.   field: " + expr;
  // The title text, of more than 100 characters here, keeps its first 100.
  EXPECT_EQ(plot_lines()[0], "title='" + full.substr(0, 100) + "'");
}

TEST_F(PanelProcessorTest, WorldMapSwitchFollowsTheRunGroup) {
  fetch.set("TS", 1.0);
  // Run 12 switches iworld to 102, where run 1 gave 101.
  line(1, 12, 1, 1, {"TS"});
  req.CONTOUR[0][2] = "a";
  req.CONTOUR[0][3] = "b";
  page(1);
  run_page();
  EXPECT_EQ(plot_lines()[5], "a  b  iworld=102");
}

TEST_F(PanelProcessorTest, MonthlyFieldsAlsoGoToTheDrivingData) {
  // The history field is registered as TS2_M while the panel asks for TS2_MAX.
  fetch.set("TS2_M", 2.5, "@S@o@N@C");
  line(1, 1, 1, 1, {"TS2_MAX"});
  page(1);
  for (int p = 1; p <= 12; ++p) {
    iper[0] = p;
    run_page();
  }
  const auto lines = read_lines("data_icedrive_TMAX");
  ASSERT_FALSE(lines.empty());
  // The driving-data file opens with its scale line and holds one TMAX map per month.
  EXPECT_EQ(lines[0], "scale =    10.00000");
  int maps = 0;
  for (const auto& l : lines) maps += l.rfind("TMAX", 0) == 0 ? 1 : 0;
  EXPECT_EQ(maps, 12);
  // fort.76 is not written.
  EXPECT_FALSE(file_exists("fort.76"));
}

TEST_F(PanelProcessorTest, AnnualFieldsHaveNoDrivingData) {
  fetch.set("TS", 1.0);
  line(1, 1, 0, 1, {"TS"});
  page(1);
  run_page();
  // Period 0 writes no driving data.
  EXPECT_FALSE(file_exists("data_icedrive_XXX"));
}

}  // namespace
}  // namespace vantor::testing
