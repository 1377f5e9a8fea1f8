// Monthly maps of the ice-sheet driving data and the files they go to.
#include "panel/icedrive_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "panel_rig.h"
#include "support/temp_dir.h"

namespace vantor::testing {
namespace {

class IceDriveTest : public ::testing::Test {
 protected:
  // The fixture moves the working directory into its temporary directory so that every relative
  // file name written by IceDriveOutput lands there. The destructor's body restores the old
  // directory before the members are destroyed, so the temporary directory is removed while it is
  // no longer the current one.
  IceDriveTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~IceDriveTest() override { std::filesystem::current_path(old_); }

  // Writes field `name` (value v everywhere) for period p; returns standard output.
  std::string map(const char* name, int p, double v = 2.5, const char* units = "@S@o@N@C") {
    // Every point gets the same value, so each row of the printed map is one repeated cell.
    arr.fill(v);
    ::testing::internal::CaptureStdout();
    // The returned text is only what the call prints, which is its warnings; a map that is written
    // prints nothing.
    out.monthly(Name8(name).view(), arr.data(), Units30(units), kStdLon, kStdLat, p);
    return ::testing::internal::GetCapturedStdout();
  }

  // Declared before old_, so it exists before the constructor body changes into it, and it is
  // destroyed last.
  test::TempDir dir_;
  std::filesystem::path old_;
  IceDriveOutput out;
  Field arr{};
};

// Builds the expected text of a map row: one cell text repeated once per longitude.
std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A point without a value is an empty cell of the map: the read's flag, a
// failed read's -1e20 or a NaN never becomes a number of the driving data.
TEST_F(IceDriveTest, PointsWithoutAValueAreEmptyCells) {
  arr.fill(3.0);
  // With arr[1] and arr[2], these are the first three points of that row: the read's flag, a
  // failed read and a NaN.
  arr[0] = -200.0;                                   // the row printed last (southernmost), first column
  arr[1] = -1.0e20;
  arr[2] = std::numeric_limits<double>::quiet_NaN();
  ::testing::internal::CaptureStdout();
  // The last argument declares -200.0 as the flag of this read, so that value marks a missing
  // point rather than a number.
  out.monthly(Name8("CRU_POBS").view(), arr.data(), Units30("mm/day"), kStdLon, kStdLat, 1, -200.0);
  ::testing::internal::GetCapturedStdout();
  // The file is read back only after close, so read_lines sees the whole map.
  out.close();
  const auto lines = read_lines("data_icedrive_XXX");
  ASSERT_GE(lines.size(), 53u);
  // Index 52 is the last row of the first map: the scale line, then a header, blank, longitude and
  // blank line, then 48 rows.
  const std::string south = lines[52];
  // Columns are printed from the middle longitude east, then from the first.
  EXPECT_EQ(south.substr(8 + 5 * 48, 20), "                   3") << south;
  EXPECT_EQ(south.find("-200"), std::string::npos);
  EXPECT_EQ(south.find("****"), std::string::npos);
  // Where -200 is not the field's flag, it is a value.
  arr[1] = arr[2] = 3.0;
  ::testing::internal::CaptureStdout();
  out.monthly(Name8("CRU_POBS").view(), arr.data(), Units30("mm/day"), kStdLon, kStdLat, 1);
  ::testing::internal::GetCapturedStdout();
  out.close();
  EXPECT_NE(read_lines("data_icedrive_XXX")[52].find(" -200"), std::string::npos);
}

TEST_F(IceDriveTest, AYearOfMonthlyMapsInOneFile) {
  // Each month writes silently; every map line prints value 2.5 at scale 10 as 25.
  for (int p = 1; p <= 12; ++p) EXPECT_EQ(map("TS2_MAX", p), "") << p;
  const auto lines = read_lines("data_icedrive_TMAX");
  // The scale line, twelve maps of 52 lines each, and the eleven blank lines between them.
  ASSERT_EQ(lines.size(), 1u + 12u * 52u + 11u);
  EXPECT_EQ(lines[0], "scale =    10.00000");
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 0; m < 12; ++m) {
    // Each map after the first takes 53 lines: its blank separator followed by its 52 lines.
    const std::size_t at = 1 + static_cast<std::size_t>(m) * 53;
    if (m > 0) {
      EXPECT_EQ(lines[at - 1], "") << m;
    }
    EXPECT_EQ(lines[at], "TMAX          96      48        ICE driving data.  field = TS2_MAX   month = " +
                             std::string(months[m]) + "  units = @S@o@N@C");
    EXPECT_EQ(lines[at + 1], "");
    EXPECT_EQ(lines[at + 2].substr(0, 18), "         -178 -174");
    EXPECT_EQ(lines[at + 2].substr(lines[at + 2].size() - 5), "  178");
    EXPECT_EQ(lines[at + 3], "");
    EXPECT_EQ(lines[at + 4], " 88.1   " + repeat("   25", 96));
    EXPECT_EQ(lines[at + 51], "-88.1   " + repeat("   25", 96));
  }
  // The file is closed after December: a further month has no file to go to.
  const std::string warn = map("TS2_MAX", 2);
  // After December no file is open, so the thirteenth call is refused with a warning and the file
  // does not grow.
  EXPECT_EQ(warn, " *** Warning: map of TS2_MAX for period 2 not written: no driving-data file of TS2_MAX is open\n");
  EXPECT_EQ(read_lines("data_icedrive_TMAX").size(), 1u + 12u * 52u + 11u);
  // The refused map is not sent to a fallback file of this name either.
  EXPECT_FALSE(file_exists("fort.76"));
}

TEST_F(IceDriveTest, ScaleAndFileByName) {
  struct Case {
    const char* name;
    const char* file;
    const char* scale;
    const char* label;
  };
  // Each name chooses its file, scale and 8-character label. A name with no entry of its own, such
  // as TS, goes to the XXX file with scale 1.
  const Case cases[] = {
      {"TOPOG", "data_icedrive_TO", "scale =     1.00000", "TO      "},
      {"TOPOGUN", "data_icedrive_TO_UN", "scale =     1.00000", "TO      "},
      {"PRECIP", "data_icedrive_PR", "scale =  1000.00000", "PR      "},
      {"AVAP", "data_icedrive_AV", "scale =  1000.00000", "AV      "},
      {"PRCX", "data_icedrive_PR_OBSA", "scale =  1000.00000", "PR      "},
      {"RAINF", "data_icedrive_RA", "scale =  1000.00000", "RA      "},
      {"SNOWF", "data_icedrive_SN", "scale =  1000.00000", "SN      "},
      {"FRSIT", "data_icedrive_FS", "scale =     1.00000", "FS      "},
      {"FRLD", "data_icedrive_FL", "scale =     1.00000", "FL      "},
      {"T", "data_icedrive_TA", "scale =    10.00000", "TA      "},
      {"TS2_MIN", "data_icedrive_TMIN", "scale =    10.00000", "TMIN    "},
      {"T_CRUCD", "data_icedrive_TA_CRUCD", "scale =    10.00000", "TA      "},
      {"Q", "data_icedrive_QA", "scale =100000.00000", "QA      "},
      {"RHUMID", "data_icedrive_RH", "scale =  1000.00000", "RH      "},
      {"PS", "data_icedrive_PS", "scale =     1.00000", "PS      "},
      {"SURWIND", "data_icedrive_VA", "scale =   100.00000", "VA      "},
      {"TOTCLD", "data_icedrive_CL", "scale =  1000.00000", "CL      "},
      {"TS", "data_icedrive_XXX", "scale =     1.00000", "XXX     "},
  };
  for (const auto& c : cases) {
    // Period 1 opens the file; close ends it so the first two lines can be checked.
    map(c.name, 1, 0.5);
    out.close();
    const auto lines = read_lines(c.file);
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], c.scale) << c.name;
    EXPECT_EQ(lines[1].substr(0, 8), c.label) << c.name;
  }
}

TEST_F(IceDriveTest, RunoffStartsAndClosesItsFileOnEveryCall) {
  // Period 0 is the whole year, labelled ALL. 0.002 at scale 1000 prints as 2.
  map("RUNOFT", 0, 0.002, "mm/day");
  auto lines = read_lines("data_icedrive_RU");
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[0], "scale =  1000.00000");
  EXPECT_EQ(lines[1],
            "RU            96      48        ICE driving data.  field = RUNOFT    month = ALL  units = mm/day");
  EXPECT_EQ(lines[5], " 88.1   " + repeat("    2", 96));

  // A later period replaces the file; the month is separated from the scale line.
  map("RUNOFT", 5, 0.003, "mm/day");
  lines = read_lines("data_icedrive_RU");
  // One blank line now separates the scale line from the map, giving 1 + 1 + 52 lines. The file
  // holds only this call's map.
  ASSERT_EQ(lines.size(), 54u);
  EXPECT_EQ(lines[1], "");
  EXPECT_NE(lines[2].find("month = MAY"), std::string::npos);
  EXPECT_EQ(lines[6], " 88.1   " + repeat("    3", 96));
  // Nothing stays open for a following month of another field.
  EXPECT_NE(map("TS2_MAX", 6).find("not written"), std::string::npos);
}

TEST_F(IceDriveTest, MapsNeverGoIntoAnotherQuantitysFile) {
  // Without an open TMAX or TS file, a month other than the first is refused.
  EXPECT_NE(map("TS", 2).find("no driving-data file of TS is open"), std::string::npos);
  map("TS2_MAX", 1);
  // An open TMAX file does not take a TS map.
  const std::string warn = map("TS", 2);
  EXPECT_EQ(warn, " *** Warning: map of TS for period 2 not written: no driving-data file of TS is open\n");
  map("TS2_MAX", 2);
  map("TS2_MAX", 12);  // skipping months is allowed; December closes the file
  out.close();
  const auto lines = read_lines("data_icedrive_TMAX");
  // Three maps (months 1, 2 and 12) with two separators between them; the refused TS maps went to
  // no file.
  ASSERT_EQ(lines.size(), 1u + 3u * 52u + 2u);
  EXPECT_FALSE(file_exists("fort.76"));
  EXPECT_FALSE(file_exists("data_icedrive_XXX"));
}

TEST_F(IceDriveTest, NewFileReplacesAnOldOne) {
  {
    // A file left from an earlier run is truncated, not appended to, when month 1 opens it.
    std::ofstream old("data_icedrive_TMAX");
    old << "old content\n";
  }
  map("TS2_MAX", 1);
  out.close();
  EXPECT_EQ(read_lines("data_icedrive_TMAX")[0], "scale =    10.00000");
  EXPECT_EQ(read_lines("data_icedrive_TMAX").size(), 53u);
}

TEST_F(IceDriveTest, PeriodsWithoutAMonthNameWriteNothing) {
  // Periods outside 0 to 13 are refused before any file is opened, so no RU file appears.
  for (int p : {-1, 14, 99}) {
    EXPECT_NE(map("RUNOFT", p).find("only periods 0 to 13"), std::string::npos) << p;
  }
  EXPECT_FALSE(file_exists("data_icedrive_RU"));
  map("TS2_MAX", 1);
  map("TS2_MAX", 13);
  out.close();
  const auto lines = read_lines("data_icedrive_TMAX");
  ASSERT_EQ(lines.size(), 1u + 2u * 52u + 1u);
  EXPECT_NE(lines[54].find("month = ALL"), std::string::npos);
}

}  // namespace
}  // namespace vantor::testing
