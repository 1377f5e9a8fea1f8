// Tests of the map-shaped table of whole numbers.
#include "stats/map_printout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "text/fatal.h"
#include "text/text_file.h"

namespace vantor {
namespace {

using vantor::test::read_lines;
using vantor::test::TempDir;

constexpr double kPi = 3.14159265358979;
double rad(double deg) { return deg * kPi / 180.0; }

// Each print call writes one map to the same file in a fresh temporary directory and returns its
// lines, so a test may print several maps in turn.
class PrintAsc : public ::testing::Test {
 protected:
  std::vector<std::string> print(const std::vector<double>& arr, const std::vector<double>& lon,
                                 const std::vector<double>& lat, std::string_view label = "TA",
                                 std::string_view title = "ICE driving data.") {
    {
      // The writer lives in its own block so that it is destroyed before the file is read back
      // below.
      TextFile out;
      out.create(dir.file("map"));
      // The counts come from the coordinate vectors, and 999999999 is the missing value that the
      // cell cases below test against.
      mp.printasc({arr, lon, lat, static_cast<int>(lon.size()), static_cast<int>(lat.size())},
                  {.label = label, .title = title, .missing = 999999999}, out);
    }
    return read_lines(dir.file("map"));
  }
  TempDir dir;
  MapPrintout mp;
};

TEST_F(PrintAsc, SmallGridLineByLine) {
  const std::vector<double> lon = {rad(45), rad(135), rad(225), rad(315)};
  const std::vector<double> lat = {rad(-45), rad(45)};
  // Row 1 (south), then row 2 (north); columns 1..4.
  const std::vector<double> arr = {999999999.0, 123456.0, -9999.0, -10000.0,  //
                                   -2.5,        2.5,      0.4,     99999.0};
  const auto lines = print(arr, lon, lat, "TMAX", "ICE driving data.  field = TS2_MAX");
  // Columns start at column nlon/2 + 1 and wrap around, so 225 and 315 degrees come first as -135
  // and -45, and the north row comes first. Cells round half away from zero (-2.5 gives -3),
  // values outside -9999..99999 show stars, and the missing value is blank.
  const std::vector<std::string> expected = {
      "TMAX           4       2        ICE driving data.  field = TS2_MAX",
      "",
      "         -135  -45   45  135",
      "",
      " 45.0       099999   -3    3",
      "-45.0   -9999 ****      ****",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(PrintAsc, CellsAtTheEdgesOfTheirField) {
  const std::vector<double> lon = {rad(90), rad(270)};
  struct Case {
    double v;
    const char* cell;
  };
  // Values within half a unit of the missing value print blank (999999998.6 does, 999999998.4 does
  // not). Values that round beyond 99999 or below -9999 give stars, as do NaN and infinity.
  const std::vector<Case> cases = {
      {999999999.4, "     "}, {999999998.6, "     "}, {999999998.4, " ****"}, {99999.4, "99999"}, {99999.5, " ****"},
      {-9999.5, " ****"},     {-9999.4, "-9999"},     {-0.5, "   -1"},       {0.5, "    1"},   {-0.4, "    0"},
      {std::numeric_limits<double>::quiet_NaN(), " ****"}, {std::numeric_limits<double>::infinity(), " ****"},
      {-1.0e30, " ****"}};
  for (const Case& c : cases) {
    const auto lines = print({0.0, c.v}, lon, {0.0});
    ASSERT_EQ(lines.size(), 5u);
    // Column 2 prints first.
    EXPECT_EQ(lines[4], std::string("  0.0   ") + c.cell + "    0") << c.v;
  }
}

TEST_F(PrintAsc, LongitudeOf180StaysAndHigherOnesWrap) {
  std::vector<double> lon, arr;
  // k = 48 lies at exactly 180 degrees and heads the table as 180. k = 49, at 183.75, prints as
  // -176, and k = 50, at -172.5, rounds away from zero to -173.
  for (int k = 0; k < 96; ++k) {
    lon.push_back(k * 3.75 * kPi / 180.0);
    arr.push_back(k + 1);
  }
  const auto lines = print(arr, lon, {rad(10)});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(0, 28), "          180 -176 -173 -169");
  // The row heading takes eight characters, then each of the 96 columns takes five.
  EXPECT_EQ(lines[2].size(), 8u + 5u * 96u);
  EXPECT_EQ(lines[2].substr(8 + 5 * 95), "  176");
  EXPECT_EQ(lines[4].substr(0, 18), " 10.0      49   50");
  EXPECT_EQ(lines[4].substr(8 + 5 * 95), "   48");
}

TEST_F(PrintAsc, RowsFromLastToFirst) {
  const std::vector<double> lon = {rad(0), rad(180)};
  const std::vector<double> lat = {rad(-60), rad(0), rad(60)};
  // Values run west to east within a row, south row first, so the 60-degree row holds 5 and 6 and
  // prints 6 first under 180.
  const auto lines = print({1, 2, 3, 4, 5, 6}, lon, lat);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "          180    0");
  EXPECT_EQ(lines[4], " 60.0       6    5");
  EXPECT_EQ(lines[5], "  0.0       4    3");
  EXPECT_EQ(lines[6], "-60.0       2    1");
}

TEST_F(PrintAsc, OddLongitudeCountKeepsCellsUnderTheirLongitudes) {
  const std::vector<double> lon = {rad(0), rad(120), rad(240)};
  // With three columns the table starts at column 2 (120) and wraps to column 1, so values 2, 3
  // and 1 sit under 120, -120 and 0.
  const auto lines = print({1, 2, 3}, lon, {0.0});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "          120 -120    0");
  EXPECT_EQ(lines[4], "  0.0       2    3    1");
}

TEST_F(PrintAsc, LabelIsEightCharacters) {
  const auto lines = print({1, 2}, {0.0, kPi}, {0.0}, "ABCDEFGHIJ", "t");
  EXPECT_EQ(lines[0], "ABCDEFGH       2       1        t");
}

TEST_F(PrintAsc, RejectsOtherModesAndOversizeGrids) {
  TextFile out;
  out.create(dir.file("bad"));
  // The vectors hold enough values for the calls below with 362 longitudes or 181 latitudes, so
  // those throws come from the counts themselves.
  std::vector<double> arr(362 * 2, 0.0), lon(362, 0.0), lat(181, 0.0);
  const MapHeading heading{.label = "X", .title = "t", .missing = 999999999};
  MapHeading mode1 = heading;
  mode1.mode = 1;
  EXPECT_THROW(mp.printasc({arr, lon, lat, 2, 1}, mode1, out), Fatal);
  EXPECT_THROW(mp.printasc({arr, lon, lat, 362, 1}, heading, out), Fatal);
  EXPECT_THROW(mp.printasc({arr, lon, lat, 2, 181}, heading, out), Fatal);
  const std::vector<double> three(3, 0.0);
  EXPECT_THROW(mp.printasc({three, lon, lat, 2, 2}, heading, out), Fatal) << "field shorter than the grid";
  EXPECT_THROW(mp.printasc({arr, three, lat, 4, 1}, heading, out), Fatal) << "too few longitudes";
}

}  // namespace
}  // namespace vantor
