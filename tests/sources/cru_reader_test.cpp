// Tests of getcru: quantities, months and seasons, cells without data, averaging onto 96 x 48, messages.
#include "sources/cru_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cru_file_writer.h"
#include "support/temp_dir.h"
#include "text/arrays.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using test::write_cru_file;

class CruReaderTest : public ::testing::Test {
 protected:
  CruReaderTest() : cru((make_site(), site), map) {}
  void make_site() {
    site.climatology_dir = dir.path().string();
    std::filesystem::create_directories(dir.file("Cru"));
  }
  std::string tmp() const { return dir.file("Cru/ctmp8190.dat"); }
  std::string pre() const { return dir.file("Cru/cpre8190.dat"); }
  std::string cld() const { return dir.file("Cru/ccld8190.dat"); }

  void get(std::string_view name, int iper, int lseas3) {
    vmiss = 0.0;
    const FieldValue v = cru.getcru(name, iper, lseas3);
    std::copy(v.field.begin(), v.field.end(), field.begin());
    nlon = v.nlon;
    nlat = v.nlat;
    if (v.units) cunits = *v.units;
    source.take(v.source);
    vmiss = v.flag;
  }
  double at(int i, int j) const { return field[static_cast<std::size_t>(i - 1 + kStdLon * (j - 1))]; }
  // Every point of the 96 x 48 result, within a tolerance.
  void expect_everywhere(double v, double tol = 1e-9) const {
    for (int k = 0; k < kStdPoints; ++k) ASSERT_NEAR(field[static_cast<std::size_t>(k)], v, tol) << k;
  }

  test::TempDir dir;
  SiteConfig site;
  OverlayMap map;
  CruReader cru;
  Field field{};
  Units30 cunits;
  double vmiss = 0.0;
  LandMask imap{};
  int nlon = 0, nlat = 0;
  SourceDescription source;
};

TEST_F(CruReaderTest, TemperatureOfJulyInTenthsOfADegree) {
  write_cru_file(tmp(), [](int m, int, int) { return m == 7 ? 253 : 10 * m; });
  get("TOBS", 7, 0);
  expect_everywhere(25.3);
  EXPECT_EQ(cunits.view(), Units30("@S@o@N@C").view());
  EXPECT_EQ(vmiss, -200.0);
  EXPECT_EQ(cru.file_name(0), tmp());
}

TEST_F(CruReaderTest, CloudCoverAnnualMeanInHundredths) {
  write_cru_file(cld(), [](int, int, int) { return 65; });
  get("COBS    ", 0, 1);  // the 8-character form of the name; period 0 ignores the season switch
  expect_everywhere(0.65);
  EXPECT_EQ(cunits.view(), Units30("fraction").view());
}

TEST_F(CruReaderTest, MonthsAndSeasonsAcrossTheYearEnd) {
  write_cru_file(pre(), [](int m, int, int) { return 10 * m; });
  struct Case {
    int iper, lseas3;
    double expect;
  };
  for (const Case& c : std::vector<Case>{{12, 1, (11 + 12 + 1) / 3.0},
                                         {1, 1, (12 + 1 + 2) / 3.0},
                                         {12, 0, 12.0},
                                         {12, 2, 12.0},  // a switch is its lowest bit
                                         {12, 3, (11 + 12 + 1) / 3.0},
                                         {6, 1, 6.0},
                                         {0, 0, 6.5},
                                         {13, 1, 6.5}}) {
    get("POBS", c.iper, c.lseas3);
    EXPECT_NEAR(at(40, 30), c.expect, 1e-9) << c.iper << " " << c.lseas3;
    EXPECT_NEAR(at(1, 1), c.expect, 1e-9) << c.iper << " " << c.lseas3;
  }
  EXPECT_EQ(cunits.view(), Units30("mm/day").view());
}

TEST_F(CruReaderTest, CellsWithoutDataGiveTheMissingFlag) {
  // South of about 30 S no data in any month; elsewhere 12.3 degrees.
  write_cru_file(tmp(), [](int, int, int j) { return j <= 120 ? -9999 : 123; });
  for (int iper : {0, 1, 8}) {
    get("TOBS", iper, 1);
    EXPECT_EQ(vmiss, -200.0);
    for (int j = 1; j <= 48; ++j) {
      for (int i = 1; i <= 96; ++i) {
        if (j <= 14) {
          ASSERT_EQ(at(i, j), -200.0) << i << " " << j;
        } else if (j >= 17) {
          ASSERT_NEAR(at(i, j), 12.3, 1e-9) << i << " " << j;
        }
      }
    }
  }
}

TEST_F(CruReaderTest, PartlyCoveredCellsGetTheOverlapWeightedMeanOfTheirData) {
  // Fine columns 1 to 8 lie under coarse column 1 (0 to 3.75 E): columns 1
  // and 3 to 7 wholly (0.5 degrees each) hold 10.0, column 8 by 0.25 degrees
  // holds 50.0, column 2 has no data.
  write_cru_file(tmp(), [](int, int i, int) {
    if (i == 2) return -9999;
    if (i == 8) return 500;
    if (i <= 7) return 100;
    return 0;
  });
  get("TOBS", 3, 0);
  const double expect = (3.0 * 10.0 + 0.25 * 50.0) / 3.25;
  for (int j = 1; j <= 48; ++j) EXPECT_NEAR(at(1, j), expect, 1e-9) << j;
}

TEST_F(CruReaderTest, ACellWithoutDataInAnyMonthReadHasNoMean) {
  // January has no data south of about 30 S; the other months have 20.0.
  write_cru_file(tmp(), [](int m, int, int j) { return m == 1 && j <= 120 ? -9999 : 200; });
  get("TOBS", 0, 0);
  EXPECT_EQ(at(5, 5), -200.0);
  EXPECT_NEAR(at(5, 40), 20.0, 1e-9);
  get("TOBS", 2, 1);  // January, February, March
  EXPECT_EQ(at(5, 5), -200.0);
  get("TOBS", 3, 1);  // February to April
  EXPECT_NEAR(at(5, 5), 20.0, 1e-9);
}

TEST_F(CruReaderTest, EachMonthIsParsedOnceAndLaterMonthsOnlyWhenAskedFor) {
  write_cru_file(tmp(), [](int m, int, int) { return 100 * m; });
  get("TOBS", 3, 0);
  EXPECT_NEAR(at(9, 9), 30.0, 1e-9);
  get("TOBS", 6, 0);
  EXPECT_NEAR(at(9, 9), 60.0, 1e-9);
  // What was parsed stays: the file is not read again for months 1 to 6.
  std::filesystem::remove(tmp());
  get("TOBS", 5, 1);
  EXPECT_NEAR(at(9, 9), 50.0, 1e-9);
  try {
    get("TOBS", 0, 0);
    FAIL();
  } catch (const Fatal& f) {
    EXPECT_EQ(f.lines, (std::vector<std::string>{"", "*** Error (getcru): file not found: " + tmp()}));
  }
}

TEST_F(CruReaderTest, LaterMonthsContinueWhereTheLastParseStopped) {
  write_cru_file(tmp(), [](int m, int i, int j) { return m * 100 + (i % 7) + (j % 5); });
  get("TOBS", 2, 0);
  const double feb = at(30, 30);
  get("TOBS", 11, 0);
  const double nov = at(30, 30);
  get("TOBS", 12, 1);
  EXPECT_NEAR(nov - feb, 90.0, 1e-9);
  EXPECT_NEAR(at(30, 30), (feb + 90.0 + feb + 100.0 + feb - 10.0) / 3.0, 1e-9);
}

TEST_F(CruReaderTest, Messages) {
  const auto message = [&](auto&& call) -> std::vector<std::string> {
    try {
      call();
    } catch (const Fatal& f) {
      return f.lines;
    }
    return {"no error"};
  };
  for (const char* name : {"tobs", "TMP ", "TOB", "XOBS    ", "TOBSX"}) {
    EXPECT_EQ(message([&] { get(name, 1, 0); }),
              std::vector<std::string>{" *** Error (getcru): unknown field name " + std::string(name)})
        << name;
  }
  EXPECT_EQ(message([&] { get("COBS", 1, 0); }),
            (std::vector<std::string>{"", "*** Error (getcru): file not found: " + cld()}));

  write_cru_file(pre(), [](int, int, int) { return 1; });
  {
    std::fstream f(pre(), std::ios::in | std::ios::out | std::ios::binary);
    std::string h1, h2;
    std::getline(f, h1);
    std::getline(f, h2);
    f.seekp(static_cast<std::streamoff>(h1.size() + h2.size() + 2 + 2 * 3601 + 10));
    f << "  1x3";
  }
  EXPECT_EQ(message([&] { get("POBS", 1, 0); }),
            std::vector<std::string>{"*** Error (getcru): not an integer in columns 11-15 of line 5 of file " + pre()});
  std::ofstream(tmp()) << "one header line\n";
  EXPECT_EQ(message([&] { get("TOBS", 1, 0); }),
            std::vector<std::string>{"*** Error (getcru): file ends in its header lines: " + tmp()});
  EXPECT_EQ(message([&] { get("TOBS", -2, 0); }),
            std::vector<std::string>{"*** Error (getcru): period -2 is not 0 or a month"});
}

// The layout is checked to the end of the file on its first read, whatever
// month is asked for: a line too many or too few anywhere would shift every
// later row.
TEST_F(CruReaderTest, FileMustHoldExactlyTwelveMapsAndThenBlankLinesOnly) {
  write_cru_file(tmp(), [](int m, int, int j) { return 10 * m + j % 3; });
  std::vector<std::string> lines;
  {
    std::ifstream in(tmp());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 4322u);
  const auto text = [](const std::vector<std::string>& ls, const std::string& tail = "") {
    std::string t;
    for (const auto& l : ls) t += l + "\n";
    return t + tail;
  };
  auto duplicated = lines;  // a row of March twice
  duplicated.insert(duplicated.begin() + 1000, lines[999]);
  auto missing = lines;  // a row of November left out
  missing.erase(missing.begin() + 3800);
  const std::vector<std::string> six(lines.begin(), lines.begin() + 2 + 6 * 360);
  const std::string past = " lies past the twelve monthly maps";
  struct Case {
    const char* what;
    std::string text;
    int iper;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"duplicated line", text(duplicated), 1, "*** Error (getcru): line 4323 of file " + tmp() + past},
      {"missing line", text(missing), 1,
       "*** Error (getcru): file ends inside the map of month 12 after line 4321 of file " + tmp()},
      {"six months", text(six), 3,
       "*** Error (getcru): file ends inside the map of month 7 after line 2162 of file " + tmp()},
      {"a thirteenth map", text(lines) + text({lines.begin() + 2, lines.begin() + 362}), 12,
       "*** Error (getcru): line 4323 of file " + tmp() + past},
      {"text after blank lines", text(lines, "\n   \n\t\nend\n"), 0,
       "*** Error (getcru): line 4326 of file " + tmp() + past},
      {"trailing blank lines", text(lines, "\n     \n\t\n"), 1, ""},
      {"no newline after the last row", text(lines).substr(0, text(lines).size() - 1), 12, ""},
  };
  for (const auto& c : cases) {
    std::ofstream(tmp(), std::ios::binary | std::ios::trunc) << c.text;
    CruReader fresh(site, map);  // a reader that has parsed nothing yet
    const auto read = [&] {
      try {
        const FieldValue v = fresh.getcru("TOBS", c.iper, 0);
        std::copy(v.field.begin(), v.field.end(), field.begin());
        vmiss = v.flag;
      } catch (const Fatal& f) {
        return f.joined();
      }
      return std::string();
    };
    EXPECT_EQ(read(), c.error.empty() ? "" : c.error + "\n") << c.what;
    // A file found broken is not trusted for the months read before the fault showed.
    EXPECT_EQ(read(), c.error.empty() ? "" : c.error + "\n") << c.what;
    // Stored 10 m + (0, 1 or 2): month m reads between m and m + 0.2.
    if (c.error.empty()) {
      EXPECT_NEAR(at(40, 20), c.iper + 0.1, 0.1 + 1e-9) << c.what;
    }
  }
}

TEST_F(CruReaderTest, ShortLinesReadAsPaddedWithBlanks) {
  write_cru_file(tmp(), [](int, int, int) { return 150; });
  // Cut every line of January to its first 100 columns: the cut fields read as 0.
  std::ifstream in(tmp());
  std::string text, line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n >= 3 && n <= 362) line.resize(100);
    text += line + "\n";
  }
  in.close();
  std::ofstream(tmp()) << text;
  get("TOBS", 1, 0);
  EXPECT_NEAR(at(1, 10), 15.0, 1e-9);   // fine columns 1 to 8 all hold 150
  EXPECT_NEAR(at(10, 10), 0.0, 1e-9);  // beyond column 100
  get("TOBS", 2, 0);
  EXPECT_NEAR(at(10, 10), 15.0, 1e-9);
}

}  // namespace
}  // namespace vantor
