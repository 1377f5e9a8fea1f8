// Tests of RUNOFB: runoff plus drainage and the drainage-basin table in the summary listing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "text/fatal.h"

namespace vantor::testing {
namespace {

namespace fs = std::filesystem;

// Basin codes of the test map: rows 1-4 basin 11 (B); row 10 basin 1 west of
// the middle longitude and basin 3 east of it; row 20 basin 21 (L) in the
// west and code 22 (M, no basin) in the east; blank (0) elsewhere.
char map_char(int i, int j) {
  // Rows 1-4 are coded 'B' at every longitude, so the B.11 row of the table covers four whole rows
  // of 96 cells.
  if (j <= 4) return 'B';
  if (j == 10) return i <= 48 ? '1' : '3';
  if (j == 20) return i <= 48 ? 'L' : 'M';
  return ' ';
}

// The basin map in its file form: header, three lines, rows north first,
// each from the middle longitude.
std::string map_text(int nlat = 48) {
  // The header carries the label BASN, 96 columns and the row count. A count other than 48 makes
  // the reader stop with the header message, as the 40-row test checks.
  std::string s = "BASN          96      " + std::to_string(nlat) + "\nT31 drainage basins\n\n\n";
  for (int j = nlat; j >= 1; --j) {
    // Each row starts with eight blanks, then longitudes 49-96 followed by 1-48, so the first map
    // character of a row is longitude index 49.
    std::string row = "        ";
    for (int i = 49; i <= 96; ++i) row += map_char(i, j);
    for (int i = 1; i <= 48; ++i) row += map_char(i, j);
    s += row + "\n";
  }
  return s;
}

// Cell area on the unit sphere of row j, from the band centre.
double unit_area(int j) {
  // phic is the centre latitude in radians of band j of 48 equal bands, counted from -pi/2 in the
  // south. For example, j = 1 gives about -1.5544, with a cos of about 0.0164. The area is that
  // cos times the width of one of 96 columns times the band height, and it always assumes 48 rows.
  const double phic = ((j - 0.5) * 3.14159265358979) / 48 + (-1.570796326794895);
  return (std::cos(phic) * (6.28318530717958 / 96)) * (3.14159265358979 / 48);
}

std::string basin_line(const std::string& label, long long area, double model, const std::string& unesco) {
  std::string l = label;
  l.resize(32, ' ');
  char buf[64];
  // The label is padded to 32, so the colon sits at index 32. The area is right-aligned in 11 and
  // ends in column 44, then come three blanks and the model value in %8.1f, ending in column 55.
  // Seven blanks follow, then the five UNESCO characters from column 63.
  std::snprintf(buf, sizeof buf, ":%11lld   %8.1f       ", area, model);
  return l + buf + unesco;
}

class BasinTest : public CatalogueTest {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so tmpl then names the new directory; a null result fails
    // SetUp before anything is written.
    char tmpl[] = "/tmp/basin_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    cat.site.data_dir = dir.string();
    fs::create_directories(dir / "Datafiles/V2");
    write_map(map_text());
    summary.create((dir / "out_gcm").string());
  }
  void TearDown() override {
    summary.close();
    fs::remove_all(dir);
  }
  // Writes or overwrites the map under the data directory, so a test can swap in another map after
  // SetUp.
  void write_map(const std::string& text) { std::ofstream(dir / "Datafiles/V2/data_basin_T31") << text; }
  // Lines of the summary listing so far.
  std::vector<std::string> summary_lines() {
    // Flushes first so that lines still buffered in the summary stream are read back too.
    summary.flush();
    std::ifstream in(dir / "out_gcm");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // readfiel with standard output captured into `listing`.
  void read_runofb(int iper, int irun) {
    ::testing::internal::CaptureStdout();
    // Captured output is collected on both paths. On a throw it is added to the listing and the
    // capture ended before the exception goes on, so a later read can capture again.
    try {
      readfiel("RUNOFB", iper, irun);
    } catch (...) {
      listing += ::testing::internal::GetCapturedStdout();
      throw;
    }
    listing += ::testing::internal::GetCapturedStdout();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    // Searching again from p + 1 also counts overlapping matches.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  fs::path dir;
  std::string listing;
};

// The head of a table is a blank line, the title and the column names. The 21 basin rows follow,
// making 24 lines a table.
const std::vector<std::string> kHead = {"", "Annual mean runoff+drainage (mm/yr):",
                                        std::string(32, ' ') + "  Area,sq km      Model     UNESCO"};

TEST_F(BasinTest, OneRunWritesTheWholeTable) {
  // Runoff plus drainage is 2.0 mm/day on row 20 and 1.0 elsewhere, so the yearly values in the
  // table are 730.0 and 365.0.
  fetch.set("RUNOFF", [](int, int j) { return j == 20 ? 1.75 : 0.75; }, "mm/day");
  fetch.set("DRAIN", 0.25, "mm/day");
  read_runofb(0, 1);
  expect_field([](int, int j) { return j == 20 ? 2.0 : 1.0; });
  EXPECT_EQ(cunits, "mm/day");
  EXPECT_EQ(fetch.names(), (std::vector<std::string>{"RUNOFF", "DRAIN"}));
  // The only thing readfiel prints is the note that it reads the map.
  EXPECT_EQ(listing, "\n Reading srf drainage basins data file  \n");

  double a10 = 0.0, a20 = 0.0, a_south = 0.0;
  for (int i = 1; i <= 48; ++i) a10 = a10 + unit_area(10);
  for (int i = 1; i <= 48; ++i) a20 = a20 + unit_area(20);
  for (int j = 1; j <= 4; ++j) {
    for (int i = 1; i <= 96; ++i) a_south = a_south + unit_area(j);
  }
  // Scales unit-sphere areas to the square kilometres of the table and rounds them to the whole
  // number the area column prints.
  auto km2 = [](double a) { return std::llround(a * 40592444.2884); };
  // Row 3's area is a10 twice, since both the 48 cells coded '1' and the 48 coded '3' count; row 1
  // has only the '1' cells. The east half of row 20, coded 'M', appears in no row.
  const std::vector<std::string> want_rows = {
      basin_line("   1. Arctic basin,   N.America", km2(a10), 365.0, "     "),
      basin_line("   2. Arctic basin,   Eurasia", 0, 0.0, " 357 "),
      basin_line("   3. Atl.+Arc basin, N.America", km2(a10 + a10), 365.0, " 282 "),
      basin_line("   4. Atlantic basin, S.America", 0, 0.0, " 685 "),
      basin_line("   5. Atlantic basin, Eurasia", 0, 0.0, " 312 "),
      basin_line("   6. Atlantic basin, Africa", 0, 0.0, " 241 "),
      basin_line("   7. Atlantic basin, Antarctica", 0, 0.0, "     "),
      basin_line("   8. Indian basin,   Africa", 0, 0.0, " 144 "),
      basin_line("   9. Indian basin,   Eurasia", 0, 0.0, " 481 "),
      basin_line("A.10. Indian basin,   Australia", 0, 0.0, " 172 "),
      basin_line("B.11. Indian basin,   Antarctica", km2(a_south), 365.0, " 149 "),
      basin_line("C.12. Pacific basin,  N.America", 0, 0.0, " 465 "),
      basin_line("D.13. Pacific basin,  S.America", 0, 0.0, "1076*"),
      basin_line("E.14. Pacific basin,  Asia", 0, 0.0, " 626 "),
      basin_line("F.15. Pacific basin,  Australia", 0, 0.0, "1050*"),
      basin_line("G.16. Pacific basin,  Antarctica", 0, 0.0, " 193 "),
      basin_line("H.17. Internal,       Africa", 0, 0.0, "  16 "),
      basin_line("I.18. Internal,       Eurasia", 0, 0.0, "  53 "),
      basin_line("J.19. Internal,       Australia", 0, 0.0, "   2*"),
      basin_line("K.20. Internal,       S.America", 0, 0.0, "     "),
      basin_line("L.21. Internal,       N.America", km2(a20), 730.0, "     "),
  };
  std::vector<std::string> want = kHead;
  want.insert(want.end(), want_rows.begin(), want_rows.end());
  EXPECT_EQ(summary_lines(), want);

  // Hand-checked columns: area ends in column 44 under "Area,sq km", the model
  // value in 55 under "Model", the UNESCO text in 63-67 beside "UNESCO" (61-66).
  const auto lines = summary_lines();
  EXPECT_EQ(lines[2].find("Area,sq km"), 34u);
  EXPECT_EQ(lines[2].find("Model"), 50u);
  EXPECT_EQ(lines[2].find("UNESCO"), 60u);
  EXPECT_EQ(lines[2].size(), 66u);
  // The literal lines pin the printed text. A label of 31 characters, as in row 1, leaves one
  // blank before the colon, and an empty UNESCO entry leaves twelve blanks at the end.
  EXPECT_EQ(lines[3 + 10], "B.11. Indian basin,   Antarctica:    8692164      365.0        149 ");
  EXPECT_EQ(lines[3 + 0], "   1. Arctic basin,   N.America :    4861642      365.0" + std::string(12, ' '));
  EXPECT_EQ(lines[3 + 2], "   3. Atl.+Arc basin, N.America :    9723285      365.0        282 ");
}

TEST_F(BasinTest, ASecondRunReadsTheMapAgainAndStartsNewSums) {
  // Runs 1 and 2 get 1 and 3 mm/day of runoff with no drainage, so their tables show 365.0 and
  // 1095.0.
  fetch.set("RUNOFF", 1.0, "mm/day", 1);
  fetch.set("RUNOFF", 3.0, "mm/day", 2);
  fetch.set("DRAIN", 0.0, "mm/day");
  read_runofb(0, 1);
  read_runofb(0, 2);
  EXPECT_EQ(count(listing, " Reading srf drainage basins data file  \n"), 2);
  const auto lines = summary_lines();
  // Each run writes a full table of 3 head lines and 21 rows.
  ASSERT_EQ(lines.size(), 2u * 24u);
  EXPECT_EQ(lines[3 + 10].substr(33, 22), "    8692164      365.0");
  // 1095.0 is 3 × 365 alone, so the second run's sums start from zero instead of adding to the
  // first run's.
  EXPECT_EQ(lines[24 + 3 + 10].substr(33, 22), "    8692164     1095.0");
}

TEST_F(BasinTest, AnEnsembleReadsTheMapOnceAndTabulatesTheMemberMean) {
  // Runoff plus drainage is 1, 2 and 6 mm/day in the three slots. Their mean of 3 mm/day is the
  // field, and times 365 it gives the table's 1095.0.
  fetch.set("RUNOFF", 0.5, "mm/day", 1);
  fetch.set("RUNOFF", 1.5, "mm/day", 2);
  fetch.set("RUNOFF", 5.5, "mm/day", 3);
  fetch.set("DRAIN", 0.5, "mm/day");
  read_runofb(4, -3);  // slots 1, 2 and 3
  expect_field([](int, int) { return 3.0; });
  EXPECT_EQ(count(listing, " Reading srf drainage basins data file  \n"), 1);
  const auto lines = summary_lines();
  ASSERT_EQ(lines.size(), 24u);  // one table
  EXPECT_EQ(lines[1], kHead[1]);
  // Areas summed once; runoff the mean of 1, 2 and 6 mm/day.
  EXPECT_EQ(lines[3 + 10], "B.11. Indian basin,   Antarctica:    8692164     1095.0        149 ");
  EXPECT_EQ(lines[3 + 2], "   3. Atl.+Arc basin, N.America :    9723285     1095.0        282 ");
  EXPECT_EQ(lines[3 + 1], "   2. Arctic basin,   Eurasia   :          0        0.0        357 ");
  // Every fetch for every member is made with the period the request gave.
  for (const auto& c : fetch.calls) EXPECT_EQ(c.iper, 4);
}

TEST_F(BasinTest, AMissingMapFileIsFatalAndNamesTheFile) {
  // With the map gone, the read must fail before anything reaches the summary listing.
  fs::remove(dir / "Datafiles/V2/data_basin_T31");
  fetch.set("RUNOFF", 1.0, "mm/day");
  fetch.set("DRAIN", 1.0, "mm/day");
  try {
    read_runofb(0, 1);
    FAIL() << "no error";
  } catch (const Fatal& e) {
    ASSERT_EQ(e.lines.size(), 1u);
    EXPECT_EQ(e.lines[0], " *** Fatal Error. Cannot open srf drainage basins data file " + dir.string() +
                              "/Datafiles/V2/data_basin_T31");
  }
  EXPECT_TRUE(summary_lines().empty());
}

TEST_F(BasinTest, AMapOfAnotherGridStopsWithTheHeaderMessage) {
  // A 40-row map fails the header check. The error shows the label and sizes read beside those
  // expected, between blank lines, and no table is written.
  write_map(map_text(40));
  fetch.set("RUNOFF", 1.0, "mm/day");
  fetch.set("DRAIN", 1.0, "mm/day");
  try {
    read_runofb(0, 1);
    FAIL() << "no error";
  } catch (const Fatal& e) {
    const std::vector<std::string> want = {"", " *** Fatal Error. Incorrect srf drainage basins data file  ",
                                           "     File     label, longitude, latitude = BASN        96    40",
                                           "     Expected label, longitude, latitude =     BASN    96    48", ""};
    EXPECT_EQ(e.lines, want);
  }
  EXPECT_TRUE(summary_lines().empty());
}

TEST_F(BasinTest, ColumnsOverflowIntoAsterisks) {
  // 1e6 mm/day gives 365000000.0 a year, eleven characters, too wide for the eight of the model
  // column. That column prints asterisks, while the area and UNESCO columns keep their places.
  fetch.set("RUNOFF", 1e6, "mm/day");
  fetch.set("DRAIN", 0.0, "mm/day");
  read_runofb(0, 1);
  const auto lines = summary_lines();
  EXPECT_EQ(lines[3 + 10], "B.11. Indian basin,   Antarctica:    8692164   ********        149 ");
}

}  // namespace
}  // namespace vantor::testing
