// Tests of readdata: header check, character and number forms, row order and messages.
#include "fields/observed_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "text/arrays.h"
#include "text/fatal.h"
#include "text/fixed_columns.h"
#include "text/line_stream.h"

namespace vantor {
namespace {

constexpr const char* kLabel = "srf drainage basins";

// An 8-column text field, left-aligned.
std::string col8(const std::string& s) {
  std::string t = s;
  t.resize(8, ' ');
  return t;
}

// Header, three description lines and `rows` (north first), each row given
// by what follows column 8.
std::string map_text(const std::string& header, const std::vector<std::string>& rows) {
  std::string s = header + "\n";
  s += "descriptive line one\nline two\nline three\n";
  for (std::size_t n = 0; n < rows.size(); ++n) s += col8("row" + std::to_string(n + 1)) + rows[n] + "\n";
  return s;
}

std::string header(const std::string& label, int nlon, int nlat) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%8d%8d", nlon, nlat);
  return col8(label) + buf + "  extra text ignored";
}

// A character map of 96 longitudes and `nlat` blank rows.
std::string blank_basin_map(int nlat = 48, const std::string& label = "BASN") {
  std::vector<std::string> rows(static_cast<std::size_t>(nlat), std::string(96, ' '));
  return map_text(header(label, 96, nlat), rows);
}

class ReadDataTest : public ::testing::Test {
 protected:
  // Runs readdata on `text`; returns the Fatal's lines (empty when none) and
  // keeps what was written on standard output.
  std::vector<std::string> run(const std::string& text, int nlon, int nlat, const std::string& ckey,
                               int iform) {
    LineStream f;
    f.assign(text);
    ::testing::internal::CaptureStdout();
    std::vector<std::string> lines;
    try {
      readdata(f, {ckey, kLabel, nlon, nlat, iform}, *map);
    } catch (const Fatal& e) {
      lines = e.lines;
    }
    out = ::testing::internal::GetCapturedStdout();
    return lines;
  }
  double at(int i, int j, int nlon = 96) const {
    return (*map)[static_cast<std::size_t>((j - 1) * nlon + i - 1)];
  }

  std::unique_ptr<Field> map = std::make_unique<Field>();
  std::string out;
};

TEST_F(ReadDataTest, AnnouncesTheFileAndAcceptsAMatchingHeader) {
  map->fill(7.0);
  EXPECT_TRUE(run(blank_basin_map(), 96, 48, "BASN", 1).empty());
  EXPECT_EQ(out, "\n Reading srf drainage basins data file  \n");
  for (int k = 0; k < 96 * 48; ++k) ASSERT_EQ((*map)[static_cast<std::size_t>(k)], 0.0) << k;
}

TEST_F(ReadDataTest, HeaderMismatchNamesWhatTheFileSaysAndWhatWasExpected) {
  struct Case {
    std::string label;
    int file_lat, want_lat;
    std::string key;
    std::string file_line, want_line;
  };
  const std::vector<Case> cases = {
      {"BASN", 48, 40, "BASN", "     File     label, longitude, latitude = BASN        96    48",
       "     Expected label, longitude, latitude =     BASN    96    40"},
      {"BASX", 48, 48, "BASN", "     File     label, longitude, latitude = BASX        96    48",
       "     Expected label, longitude, latitude =     BASN    96    48"},
      {"", 48, 48, "BASN", "     File     label, longitude, latitude =             96    48",
       "     Expected label, longitude, latitude =     BASN    96    48"},
  };
  for (const auto& c : cases) {
    const auto lines = run(blank_basin_map(c.file_lat, c.label), 96, c.want_lat, c.key, 1);
    const std::vector<std::string> want = {"", " *** Fatal Error. Incorrect srf drainage basins data file  ",
                                           c.file_line, c.want_line, ""};
    EXPECT_EQ(lines, want) << c.label;
    EXPECT_EQ(out, "\n Reading srf drainage basins data file  \n");
  }
}

TEST_F(ReadDataTest, HeaderCountsMayStandAnywhereInTheirColumns) {
  // Blanks inside a count are ignored: "   9 6  " reads 96.
  std::vector<std::string> rows(48, std::string(96, '1'));
  EXPECT_TRUE(run(map_text(col8("BASN") + "   9 6  " + "48", rows), 96, 48, "BASN", 1).empty());
  EXPECT_EQ(at(96, 1), 1.0);
}

TEST_F(ReadDataTest, CharacterCodesStartAtTheMiddleLongitude) {
  std::vector<std::string> rows(48, "");
  rows[0] = "0123ABab";  // northernmost row, record 5
  EXPECT_TRUE(run(map_text(header("BASN", 96, 48), rows), 96, 48, "BASN", 1).empty());
  const double want[] = {0, 1, 2, 3, 10, 11, 10, 11, 0};
  for (int n = 0; n < 9; ++n) EXPECT_EQ(at(49 + n, 48), want[n]) << "longitude " << 49 + n;
  for (int i = 1; i <= 48; ++i) EXPECT_EQ(at(i, 48), 0.0) << i;
  EXPECT_EQ(at(49 + 5, 47), 0.0);
}

TEST_F(ReadDataTest, EveryCodeCharacterDecodes) {
  EXPECT_EQ(map_code(' '), 0);
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(map_code(c), c - '0');
  for (int n = 0; n < 26; ++n) {
    EXPECT_EQ(map_code(static_cast<char>('A' + n)), 10 + n);
    EXPECT_EQ(map_code(static_cast<char>('a' + n)), 10 + n);
  }
  for (char c : std::string("#.-*\t@[`{/:")) EXPECT_EQ(map_code(c), -1) << c;
}

TEST_F(ReadDataTest, RowsRunFromNorthInTheFileToSouthInTheMap) {
  // Row record n (from the top) holds the letter of latitude row 49 - n; the
  // first 48 characters are one letter, the last 48 another.
  std::vector<std::string> rows;
  for (int j = 48; j >= 1; --j) {
    const char east = static_cast<char>('0' + (j % 10));
    const char west = static_cast<char>('a' + (j % 26));
    rows.push_back(std::string(48, east) + std::string(48, west));
  }
  EXPECT_TRUE(run(map_text(header("BASN", 96, 48), rows), 96, 48, "BASN", 1).empty());
  for (int j = 1; j <= 48; ++j) {
    for (int i = 1; i <= 96; ++i) {
      const double want = i > 48 ? j % 10 : 10 + j % 26;
      ASSERT_EQ(at(i, j), want) << i << "," << j;
    }
  }
}

TEST_F(ReadDataTest, BadCharacterNamesRecordAndGridIndices) {
  struct Case {
    int record_from_top;  // 0 = first data row
    std::size_t file_pos;  // 0-based position after column 8
    int want_record, want_i, want_j;
  };
  const std::vector<Case> cases = {
      {0, 0, 5, 49, 48},     // first character of the first data row: longitude 49
      {0, 48, 5, 1, 48},     // 49th character: longitude 1
      {47, 95, 52, 48, 1},   // last character of the last row
  };
  for (const auto& c : cases) {
    std::vector<std::string> rows(48, std::string(96, '1'));
    rows[static_cast<std::size_t>(c.record_from_top)][c.file_pos] = '#';
    const auto lines = run(map_text(header("BASN", 96, 48), rows), 96, 48, "BASN", 1);
    char rec[64], lon[64], lat[64];
    std::snprintf(rec, sizeof rec, "     record number   =%6d", c.want_record);
    std::snprintf(lon, sizeof lon, "     longitude index =%6d", c.want_i);
    std::snprintf(lat, sizeof lat, "     latitude  index =%6d", c.want_j);
    const std::vector<std::string> want = {"", " *** Bad character in srf drainage basins data file  ", rec,
                                           lon, lat, "     bad character   =#", ""};
    EXPECT_EQ(lines, want);
  }
}

TEST_F(ReadDataTest, TheLowestGridIndexOfARowIsReportedFirst) {
  // Two bad characters in one row: file position 0 (longitude 49) and 50
  // (longitude 3). The map is checked in grid order, so longitude 3 is named.
  std::vector<std::string> rows(48, std::string(96, ' '));
  rows[2][0] = '#';
  rows[2][50] = '%';
  const auto lines = run(map_text(header("BASN", 96, 48), rows), 96, 48, "BASN", 1);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "     record number   =     7");
  EXPECT_EQ(lines[3], "     longitude index =     3");
  EXPECT_EQ(lines[4], "     latitude  index =    46");
  EXPECT_EQ(lines[5], "     bad character   =%");
}

TEST_F(ReadDataTest, NumberFormReadsFiveColumnFieldsFromTheMiddleLongitude) {
  // 5 x 2 grid: the first 3 values of a record go to longitudes 3..5, the
  // next 2 to longitudes 1..2. Blanks inside a field are ignored, a blank
  // field or a short record reads 0, a field without a point is whole.
  const std::string text = map_text(header("OBS", 5, 2), {"  1.5    2   -3 4 0 -0.25", "  10"});
  EXPECT_TRUE(run(text, 5, 2, "OBS", 0).empty());
  EXPECT_EQ(at(3, 2, 5), 1.5);
  EXPECT_EQ(at(4, 2, 5), 2.0);
  EXPECT_EQ(at(5, 2, 5), -3.0);
  EXPECT_EQ(at(1, 2, 5), 40.0);
  EXPECT_EQ(at(2, 2, 5), -0.25);
  EXPECT_EQ(at(3, 1, 5), 10.0);
  for (int i : {1, 2, 4, 5}) EXPECT_EQ(at(i, 1, 5), 0.0) << i;
}

TEST_F(ReadDataTest, ReadErrorsNameTheRecord) {
  struct Case {
    std::string text;
    int iform;
    int record;
    int status;
  };
  const std::string h = header("OBS", 4, 2);
  const std::vector<Case> cases = {
      {"", 1, 1, kReadEnd},                                               // empty file
      {"OBS          x       2\n", 1, 1, kReadBadValue},                  // longitude count not a number
      {h + "\nline two\n", 1, 4, kReadEnd},                               // a description line missing
      {h + "\na\nb\nc\n        1234\n", 1, 6, kReadEnd},                  // the southern row missing
      {h + "\na\nb\nc\n            1  1.2.    3\n", 0, 5, kReadBadValue}, // "1.2." is no number
      {h + "\na\nb\nc\n            1    2    3    4\n        abcde\n", 0, 6, kReadBadValue},
  };
  for (const auto& c : cases) {
    const auto lines = run(c.text, 4, 2, "OBS", c.iform);
    char rec[64], code[64];
    std::snprintf(rec, sizeof rec, "     record number=%6d", c.record);
    std::snprintf(code, sizeof code, "     Iostat code  =%6d", c.status);
    const std::vector<std::string> want = {"", " *** Error reading srf drainage basins data file  ", rec, code,
                                           ""};
    EXPECT_EQ(lines, want) << c.text;
  }
}

// The map is the whole file: past the last row only blank lines may follow.
TEST_F(ReadDataTest, ReadsTheFileToItsEnd) {
  const std::string map = map_text(header("OBS", 2, 2), {"ab", "cd"});
  const std::string row_twice = map_text(header("OBS", 2, 2), {"ab", "ab", "cd"});
  const std::vector<std::string> past = {"", " *** Error: line 7 of srf drainage basins data file lies past its last row",
                                         ""};
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"blank lines after the last row", map + "\n    \n\t\n", {}},
      {"a row twice", row_twice, past},
      {"a trailer", map + "trailer\n", past},
      {"text after blank lines", map + "\n\n  x\n",
       {"", " *** Error: line 9 of srf drainage basins data file lies past its last row", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text, 2, 2, "OBS", 1), c.error) << c.what;
  }
  // Read through to the end, the stream has nothing left.
  LineStream f;
  f.assign(map + "\n\n");
  ::testing::internal::CaptureStdout();
  readdata(f, {"OBS", kLabel, 2, 2, 1}, *this->map);
  ::testing::internal::GetCapturedStdout();
  std::string_view line;
  EXPECT_FALSE(f.next(line));
  EXPECT_EQ(at(1, 2, 2), 11.0);  // "b" of the northern row sits at longitude 1
  EXPECT_EQ(at(2, 1, 2), 12.0);  // "c" of the southern row at longitude 2
}

TEST_F(ReadDataTest, AnErrorPastTheRowsNamesTheFile) {
  test::TempDir dir;
  const std::string path = dir.file("data_obs");
  std::ofstream(path) << map_text(header("OBS", 2, 1), {"ab"}) << "extra\n";
  LineStream f;
  ASSERT_TRUE(f.open(path));
  ::testing::internal::CaptureStdout();
  try {
    readdata(f, {"OBS", kLabel, 2, 1, 1}, *map);
    ADD_FAILURE() << "no error";
  } catch (const Fatal& e) {
    EXPECT_EQ(e.lines, (std::vector<std::string>{
                           "", " *** Error: line 6 of srf drainage basins data file " + path + " lies past its last row",
                           ""}));
  }
  ::testing::internal::GetCapturedStdout();
}

TEST_F(ReadDataTest, AMapLargerThanItsPlaceIsRefusedBeforeReading) {
  LineStream f;
  f.assign(map_text(header("OBS", 2, 2), {"ab", "cd"}));
  std::vector<double> three(3, -1.0);
  EXPECT_THROW(readdata(f, {"OBS", kLabel, 2, 2, 1}, three), Fatal);
  EXPECT_EQ(three, std::vector<double>(3, -1.0));
  EXPECT_THROW(readdata(f, {"OBS", kLabel, 0, 2, 1}, three), Fatal);
}

}  // namespace
}  // namespace vantor
