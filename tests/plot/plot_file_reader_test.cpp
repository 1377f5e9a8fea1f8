// Tests of reading the plot file: the values recovered from each line, and one clear message per fault.
#include "plot/plot_file_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plot_fixture.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor::plot {
namespace {

using test::FixturePanel;
using test::panel_of;

// Reads every block of a file; returns the blocks' titles.
std::vector<std::string> read_all(const std::string& path, PanelBlock& b) {
  // Reads blocks until next reports the file's end line; a fault surfaces as a Fatal from open or
  // next, which read_all leaves to its caller.
  PlotFileReader r;
  r.open(path);
  // Titles are copied out because every call of next refills the same block b.
  std::vector<std::string> titles;
  while (r.next(b)) titles.push_back(std::string(b.title.content()));
  return titles;
}

// The message of the Fatal a read raises, or "" when the read succeeds.
std::string read_error(const std::string& text) {
  // Each call writes the text to a fresh temporary file named data_gcm, so messages name that
  // file's path; only Fatal is caught, so any other exception fails the test.
  vantor::test::TempDir dir;
  const std::string path = dir.file("data_gcm");
  test::write_text(path, text);
  auto b = std::make_unique<PanelBlock>();
  try {
    read_all(path, *b);
  } catch (const Fatal& f) {
    return f.joined();
  }
  return "";
}

// An 8 x 4 panel with a hole at i = 1, j = 1 and a second field TSO, so the names, the expression
// and the layout line's npanel and nname all come back from one block.
TEST(PlotFileReader, RecoversEveryPartOfAPanel) {
  FixturePanel p = panel_of([](int i, int j) { return i == 1 && j == 1 ? test::kHole : i * 10.0 - j; }, 8, 4);
  p.fields.push_back(p.fields[0]);
  p.fields[1].name = "TSO";
  p.fields[1].values.assign(32, 2.0);
  p.expr = "TS-TSO";
  p.subtitle2 = "dmean=   1.000  rmsdf=   0.000  corr=   1.000";
  p.npanel = 3;
  p.contour1 = "cint=5";
  p.units = "W/m@S@2@N@";
  vantor::test::TempDir dir;
  test::write_text(dir.file("data_gcm"), test::plot_file_text({p}));

  auto b = std::make_unique<PanelBlock>();
  PlotFileReader r;
  r.open(dir.file("data_gcm"));
  ASSERT_TRUE(r.next(*b));
  // first_line counts from 1, and this block starts the file.
  EXPECT_EQ(b->first_line, 1u);
  EXPECT_EQ(b->title, "MODERN CONTROL.   field: TS   mon: JAN   lev: 1( 500)");
  EXPECT_EQ(b->subtitle2, "dmean=   1.000  rmsdf=   0.000  corr=   1.000");
  EXPECT_EQ(b->nlon, 8);
  EXPECT_EQ(b->nlat, 4);
  EXPECT_EQ(b->npanel, 3);
  EXPECT_EQ(b->nname, 2);
  EXPECT_EQ(b->contour1, "cint=5");
  // contour3 is not set by this test, so its value is the one plot_file_text writes when none is
  // given.
  EXPECT_EQ(b->contour3, "iworld=101");
  EXPECT_EQ(b->fields[0].name, "TS");
  EXPECT_EQ(b->fields[1].name, "TSO");
  EXPECT_EQ(b->expr, "TS-TSO");
  EXPECT_EQ(b->cunits, "W/m@S@2@N@");
  // amax = 79, s = trunc(999.4 / 79) = 12. Stored columns start at i = nlon/2 + 1 = 5.
  EXPECT_DOUBLE_EQ(b->fields[0].anorm, 12.0);
  double v = 0.0;
  // Entries are stored as whole numbers scaled by anorm and recovered as 1.0001 * stored / anorm:
  // 49 * 12 = 588 gives 1.0001 * 588 / 12, about 49.0049. Index 0 is i = 5 because stored columns
  // begin at nlon/2 + 1, so indices 0 to 3 are i = 5 to 8 and 4 to 7 are i = 1 to 4.
  ASSERT_TRUE(b->fields[0].value(0, v));  // i = 5, j = 1: 49
  EXPECT_NEAR(v, 1.0001 * 588 / 12.0, 1e-12);
  EXPECT_FALSE(b->fields[0].value(4, v)) << "i = 1, j = 1 holds -9999";
  // Index 4 + 8 * 3 is the fourth row, j = 4, at i = 1: 10 - 4 = 6, stored as 6 * 12 = 72.
  ASSERT_TRUE(b->fields[0].value(4 + 8 * 3, v));  // i = 1, j = 4: 6
  EXPECT_NEAR(v, 1.0001 * 72 / 12.0, 1e-12);
  // Zonal axis and profiles.
  EXPECT_EQ(b->incz, 4);
  EXPECT_EQ(b->jncz, 5);
  EXPECT_TRUE(zonal_missing(b->zonfieldl[0]));
  // The fourth profile entry is the mean of row j = 4, 45 - 4 = 41; profiles are written in e13.5,
  // five significant digits, hence a tolerance of 1e-4 rather than exact equality.
  EXPECT_NEAR(b->zonfield[3], (10.0 + 20 + 30 + 40 + 50 + 60 + 70 + 80) / 8.0 - 4.0, 1e-4);
  EXPECT_FALSE(r.next(*b)) << "then the end line";
}

// The garbage line follows the file's end line; reading stops at end, so it raises no Fatal and
// the result is just the two titles.
TEST(PlotFileReader, BlocksFollowOneAnotherAndNothingAfterEndIsRead) {
  FixturePanel a = panel_of([](int i, int) { return i; }, 4, 2), b = a;
  b.title = "second";
  std::string text = test::plot_file_text({a, b}) + "anything at all\n";
  vantor::test::TempDir dir;
  test::write_text(dir.file("data_gcm"), text);
  auto blk = std::make_unique<PanelBlock>();
  EXPECT_EQ(read_all(dir.file("data_gcm"), *blk), (std::vector<std::string>{a.title, "second"}));
}

// block_offset and block_line_before, taken after the second next, locate the start of the block
// just read; a reader opened there reads that block again and numbers its lines from before + 1,
// so its messages still cite lines of the whole file.
TEST(PlotFileReader, BlockOffsetsAllowReadingAgainFromABlock) {
  FixturePanel a = panel_of([](int i, int) { return i; }, 4, 2), b = a;
  b.title = "second";
  vantor::test::TempDir dir;
  test::write_text(dir.file("data_gcm"), test::plot_file_text({a, b}));
  auto blk = std::make_unique<PanelBlock>();
  PlotFileReader r;
  r.open(dir.file("data_gcm"));
  ASSERT_TRUE(r.next(*blk));
  ASSERT_TRUE(r.next(*blk));
  const auto offset = r.block_offset();
  const auto before = r.block_line_before();
  PlotFileReader again;
  again.open(dir.file("data_gcm"), offset, before);
  ASSERT_TRUE(again.next(*blk));
  EXPECT_EQ(blk->title, "second");
  EXPECT_EQ(blk->first_line, before + 1);
}

// Sixty panels on the fixture's default grid with alternating names TS and PRECIP; the count and
// the last title show no block was lost or cut where the buffer was refilled.
TEST(PlotFileReader, FilesLongerThanTheReadBuffer) {
  // About 1.5 MB: lines of later blocks arrive after the reader's buffer was refilled.
  std::vector<FixturePanel> panels;
  for (int k = 0; k < 60; ++k) {
    panels.push_back(panel_of([k](int i, int j) { return i * j + k; }));
    panels.back().title = "panel " + std::to_string(k);
    panels.back().fields[0].name = k % 2 ? "PRECIP" : "TS";
    panels.back().expr = panels.back().fields[0].name;
  }
  vantor::test::TempDir dir;
  test::write_text(dir.file("data_gcm"), test::plot_file_text(panels));
  auto b = std::make_unique<PanelBlock>();
  const std::vector<std::string> titles = read_all(dir.file("data_gcm"), *b);
  ASSERT_EQ(titles.size(), 60u);
  EXPECT_EQ(titles[59], "panel 59");
}

TEST(PlotFileReader, UnwritableNumbersReadAsNoValue) {
  FixturePanel p = panel_of([](int i, int) { return i; }, 4, 2);
  std::vector<std::string> lines = test::split_lines(test::plot_file_text({p}));
  lines[7].replace(0, 5, "*****");           // a field entry
  lines[2].replace(28, 2, "**");             // the pole switch
  lines[lines.size() - 7].replace(0, 13, "          NaN");  // a zonal mean
  vantor::test::TempDir dir;
  test::write_text(dir.file("data_gcm"), test::join_lines(lines));
  auto b = std::make_unique<PanelBlock>();
  PlotFileReader r;
  r.open(dir.file("data_gcm"));
  ASSERT_TRUE(r.next(*b));
  double v;
  EXPECT_FALSE(b->fields[0].value(0, v));
  // The pole switch written as ** leaves ipole_known false instead of raising a fault.
  EXPECT_FALSE(b->ipole_known);
  EXPECT_TRUE(zonal_missing(b->zonfield[0]));
}

// A fault made by editing one line of a two-row panel file (lines counted from 1).
struct FaultCase {
  const char* what;
  // edit changes the split lines in place; line is the 1-based line the message must cite, and
  // message_part a substring it must contain.
  std::function<void(std::vector<std::string>&)> edit;
  int line;
  const char* message_part;
};

class PlotFileFault : public ::testing::TestWithParam<FaultCase> {};

// Every case must yield exactly one message that cites the edited line as ", line N: ", contains
// the case's text and ends in its only newline.
TEST_P(PlotFileFault, GivesOneMessageWithTheLine) {
  const FaultCase& c = GetParam();
  FixturePanel p = panel_of([](int i, int j) { return i + j; }, 4, 2);
  std::vector<std::string> lines = test::split_lines(test::plot_file_text({p}));
  c.edit(lines);
  const std::string msg = read_error(test::join_lines(lines));
  ASSERT_FALSE(msg.empty()) << c.what;
  EXPECT_NE(msg.find(", line " + std::to_string(c.line) + ": "), std::string::npos) << c.what << ": " << msg;
  EXPECT_NE(msg.find(c.message_part), std::string::npos) << c.what << ": " << msg;
  EXPECT_EQ(msg.find('\n'), msg.size() - 1) << "one line";
  // The path must follow the prefix directly and begin with /, so the temporary file's path has to
  // be absolute.
  EXPECT_EQ(msg.substr(0, 25), " *** Error in plot file /") << msg;
}

// Lines of the file: 1 title, 2 subtitles, 3 layout, 4-6 contours, 7 real,
// 8-9 rows, 10 recover, 11 field=, 12 zonal declarations, 13-18 profiles,
// 19 empty, 20 end.
auto set_line(int n, std::string s) {
  // Replaces the whole of line n, counted from 1.
  return [n, s](std::vector<std::string>& l) { l[static_cast<std::size_t>(n - 1)] = s; };
}
auto replace_in(int n, std::string from, std::string to) {
  return [n, from, to](std::vector<std::string>& l) {
    std::string& s = l[static_cast<std::size_t>(n - 1)];
    // Replaces the first occurrence of from in line n; from must be present, since find returning
    // npos makes replace throw std::out_of_range.
    s.replace(s.find(from), from.size(), to);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlotFileFault,
    ::testing::Values(
        FaultCase{"no title", set_line(1, "titel='x'"), 1, "expected a panel"},
        FaultCase{"open title", set_line(1, "title='x"), 1, "does not end"},
        FaultCase{"no second subtitle", set_line(2, "subtitle='x'"), 2, "subtitle2"},
        FaultCase{"layout with letters", replace_in(3, "nlon=   4", "nlon=  4x"), 3, "nlon is not a whole number"},
        FaultCase{"layout other nhead", replace_in(3, "nhead=6", "nhead=7"), 3, "nhead=6  nterm=9"},
        FaultCase{"grid too large", set_line(3, "nlon= 200  nlat= 100  ipole= 0  npanel=   1  nname=   1  nhead=6  nterm=9"), 3,
                  "larger than 16200"},
        FaultCase{"npanel 0", replace_in(3, "npanel=   1", "npanel=   0"), 3, "npanel must lie"},
        FaultCase{"nname 4", replace_in(3, "nname=   1", "nname=   4"), 3, "nname must lie"},
        FaultCase{"field size", replace_in(7, "(   4,", "(   5,"), 7, "longitude count differs"},
        FaultCase{"bad name", replace_in(7, "real TS(", "real T_S("), 7, "character other than"},
        FaultCase{"readf other name", replace_in(7, "readf TS", "readf TX"), 7, "expected"},
        FaultCase{"zero anorm", replace_in(7, "0.16600000E+03", "0.00000000E+00"), 7, "anorm must be"},
        FaultCase{"short row", [](std::vector<std::string>& l) { l[7].resize(15); }, 8, "needs 20 columns"},
        FaultCase{"long row", [](std::vector<std::string>& l) { l[8] += "    1"; }, 9, "more than nlon"},
        FaultCase{"letter in row", [](std::vector<std::string>& l) { l[8].replace(5, 5, "  1x2"); }, 9,
                  "value 2 of the row"},
        FaultCase{"blank value", [](std::vector<std::string>& l) { l[8].replace(5, 5, "     "); }, 9,
                  "value 2 of the row"},
        FaultCase{"recover line", set_line(10, "TS= 1.0001*TS/anorm"), 10, "end with \" #\""},
        FaultCase{"recover unknown", set_line(10, "TS= 1.0001*TX/anorm #"), 10, "\"TX\""},
        FaultCase{"no field=", set_line(11, "feld=TS #"), 11, "expected \"field=\""},
        FaultCase{"zonal size", replace_in(12, "zonfieldl(   2)", "zonfieldl(   3)"), 12, "differs from nlat"},
        FaultCase{"zmin text", replace_in(12, "zmin=", "zmin=x"), 12, "zmin is not a number"},
        FaultCase{"units open", replace_in(12, "'   anorm=1.", "   anorm=1."), 12, "anorm=1."},
        FaultCase{"heading", set_line(13, "readf zonfield '(e13.5)'   .* all:"), 13, "expected \"readf zonfield  '"},
        FaultCase{"zonal value", [](std::vector<std::string>& l) { l[13].replace(0, 13, "      oops   "); }, 14,
                  "zonal mean 1 is not a number"},
        FaultCase{"too many zonal", [](std::vector<std::string>& l) { l[15] += "  0.10000E+01"; }, 16,
                  "more than nlat"},
        FaultCase{"no empty line", set_line(19, "x"), 19, "empty line"},
        FaultCase{"no end", [](std::vector<std::string>& l) { l.pop_back(); }, 20, "without its closing line"},
        FaultCase{"cut inside a block", [](std::vector<std::string>& l) { l.resize(8); }, 9,
                  "ends where a row of the field is expected"}));

TEST(PlotFileReader, EmptyFileHasNoEndLine) {
  const std::string msg = read_error("");
  EXPECT_NE(msg.find("line 1: the file ends without its closing line \"end\""), std::string::npos) << msg;
}

// A lone end line is a valid file with no blocks: open and the first next succeed and read_all
// returns no titles.
TEST(PlotFileReader, FileWithOnlyEndHoldsNoBlocks) { EXPECT_EQ(read_error("end\n"), ""); }

// A file that cannot be opened is reported by open itself, with the path but no line number.
TEST(PlotFileReader, MissingFileIsReported) {
  PlotFileReader r;
  try {
    r.open("/nonexistent/data_gcm");
    // Reached only if open returns instead of throwing.
    FAIL();
  } catch (const Fatal& f) {
    EXPECT_EQ(f.joined(), " *** Error: cannot read the plot file /nonexistent/data_gcm\n");
  }
}

}  // namespace
}  // namespace vantor::plot

namespace vantor::plot {
namespace {

// The title and subtitle are given with doubled apostrophes, and the reader must turn each doubled
// pair inside the quotes back into one.
TEST(PlotFileReader, DoubledApostrophesInQuotedTextsReadAsOne) {
  test::FixturePanel p = test::panel_of([](int i, int j) { return i + j; }, 8, 4);
  p.title = "JOHN''S RUN.   field: TS";
  p.subtitle = "it''s ''quoted''";
  vantor::test::TempDir dir;
  test::write_text(dir.file("data_gcm"), test::plot_file_text({p}));
  auto b = std::make_unique<PanelBlock>();
  PlotFileReader r;
  r.open(dir.file("data_gcm"));
  ASSERT_TRUE(r.next(*b));
  EXPECT_EQ(b->title.content(), "JOHN'S RUN.   field: TS");
  EXPECT_EQ(b->subtitle.content(), "it's 'quoted'");
}

}  // namespace
}  // namespace vantor::plot
