// Tests of the ASCII grid tables of the ice-sheet driving data.
#include "stats/ascii_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "../support/child_run.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "text/arrays.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using vantor::test::read_lines;
using vantor::test::split_lines;
using vantor::test::TempDir;

class AsciiWrite : public ::testing::Test {
 protected:
  AsciiWrite() : writer(dir.path().string()) { title = "MODERN CONTROL"; }

  // Runs asciiwrite and returns what it wrote to standard output.
  std::string write(std::string_view name, const std::vector<double>& maps, int k, double flag = -1.0e20) {
    ::testing::internal::CaptureStdout();
    try {
      writer.asciiwrite(name, maps, 12, k, cat, title, flag);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }

  TempDir dir;
  AsciiWriter writer;
  RunCatalogue cat;
  Title80 title;
};

TEST_F(AsciiWrite, SingleMapAsWholeNumbers) {
  std::vector<double> mask(kStdPoints, 0.0);
  mask[0] = 1.0;                 // j=1, i=1
  mask[1] = -0.5;                // j=2, i=1: halves away from zero
  mask[2] = 2.5;                 // j=3, i=1
  mask[96] = 1.0;                // j=1, i=2
  mask[4607] = 12345678901.0;    // j=96, i=48: too wide
  mask[4606] = std::numeric_limits<double>::quiet_NaN();
  const std::string out = write("grid", mask, 1);

  const auto lines = read_lines(dir.file("grid.gcm."));
  ASSERT_EQ(lines.size(), 2u + 4608u);
  EXPECT_EQ(lines[0], "grid.gcm.     MODERN CONTROL");
  EXPECT_EQ(lines[1], "  i  j     grid");
  EXPECT_EQ(lines[2], "  1  1         1");
  EXPECT_EQ(lines[3], "  2  1        -1");
  EXPECT_EQ(lines[4], "  3  1         3");
  EXPECT_EQ(lines[5], "  4  1         0");
  EXPECT_EQ(lines[2 + 95], " 96  1         0");
  EXPECT_EQ(lines[2 + 96], "  1  2         1");
  EXPECT_EQ(lines[2 + 4606], " 95 48**********");
  EXPECT_EQ(lines[2 + 4607], " 96 48**********");
  EXPECT_EQ(writer.CFILEA.content(), "grid.gcm.");

  const auto report = split_lines(out);
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0], "");
  EXPECT_EQ(report[1], "Written file grid.gcm.");
  EXPECT_EQ(report[2], "   k=  1   mean=**********");  // the NaN point is left out; the rest is too wide
}

// A point without a value (the read's flag, a failed read, NaN) is written as
// it is but takes no part in its map's mean; a map without any value has
// none ("n/a"), never a number made of flags.
TEST_F(AsciiWrite, MeansLeaveOutPointsWithoutAValue) {
  std::vector<double> maps(kStdPoints * 12, 3.0);
  auto at = [&](int m, int p) -> double& { return maps[static_cast<std::size_t>(p + kStdPoints * m)]; };
  for (int p = 0; p < kStdPoints; p += 2) at(0, p) = -1.0e20;  // half of January failed
  for (int p = 0; p < kStdPoints; ++p) at(1, p) = -1.0e20;     // February has no value at all
  for (int p = 0; p < kStdPoints; p += 3) at(2, p) = 999.0;    // the read's own flag
  at(3, 7) = std::numeric_limits<double>::quiet_NaN();
  at(3, 8) = 3.0 + 4607.0;                                     // with the NaN left out, the mean is 4
  at(4, 9) = 999.0;
  const std::string out = write("precip", maps, 12, 999.0);
  const auto report = split_lines(out);
  ASSERT_EQ(report.size(), 2u + 12u);
  EXPECT_EQ(report[2], "   k=  1   mean=     3.000");
  EXPECT_EQ(report[3], "   k=  2   mean=       n/a");
  EXPECT_EQ(report[4], "   k=  3   mean=     3.000");
  EXPECT_EQ(report[5], "   k=  4   mean=     4.000");
  EXPECT_EQ(report[6], "   k=  5   mean=     3.000");
  const auto lines = read_lines(dir.file("precip.gcm."));
  EXPECT_EQ(lines[2].substr(6, 40), "********************   999.000     3.000");  // the table keeps its values
  // Where the field's flag is another, 999 is a value like any other.
  const auto other = split_lines(write("precip", maps, 12));
  EXPECT_EQ(other[4], "   k=  3   mean=   335.000");
}

TEST_F(AsciiWrite, TwelveMapsWithRunTagAndPlainMeans) {
  cat.CRUNTAG = "m21k";
  title = "";
  std::vector<double> maps(kStdPoints * 12);
  for (int m = 0; m < 12; ++m)
    for (int p = 0; p < kStdPoints; ++p) maps[static_cast<std::size_t>(p + kStdPoints * m)] = m + 0.0625 * (p % 2);  // exact halves: rounded as printf rounds them, to even
  maps[kStdPoints * 11] = 1.0e9;  // map 12, first point: too wide for %10.3f
  const std::string out = write("ts2     ", maps, 12);

  const auto lines = read_lines(dir.file("ts2.gcm.m21k"));
  ASSERT_EQ(lines.size(), 2u + 4608u);
  EXPECT_EQ(lines[0], "ts2.gcm.m21k      ");
  EXPECT_EQ(lines[1],
            "  i  j       JAN       FEB       MAR       APR       MAY       JUN       JUL       AUG"
            "       SEP       OCT       NOV       DEC");
  EXPECT_EQ(lines[2],
            "  1  1     0.000     1.000     2.000     3.000     4.000     5.000     6.000     7.000"
            "     8.000     9.000    10.000**********");
  EXPECT_EQ(lines[3],
            "  2  1     0.062     1.062     2.062     3.062     4.062     5.062     6.062     7.062"
            "     8.062     9.062    10.062    11.062");

  const auto report = split_lines(out);
  ASSERT_EQ(report.size(), 2u + 12u);
  EXPECT_EQ(report[1], "Written file ts2.gcm.m21k");
  EXPECT_EQ(report[2], "   k=  1   mean=     0.031");
  EXPECT_EQ(report[3], "   k=  2   mean=     1.031");
  EXPECT_EQ(report[12], "   k= 11   mean=    10.031");
  EXPECT_EQ(report[13], "   k= 12   mean=217024.918");
}

TEST_F(AsciiWrite, ReplacesAnOldFile) {
  {
    std::ofstream old(dir.file("topog.gcm."));
    for (int n = 0; n < 6000; ++n) old << "old line " << n << "\n";
  }
  write("topog", std::vector<double>(kStdPoints, 7.0), 1);
  const auto lines = read_lines(dir.file("topog.gcm."));
  ASSERT_EQ(lines.size(), 2u + 4608u);
  EXPECT_EQ(lines[0], "topog.gcm.     MODERN CONTROL");
  EXPECT_EQ(lines.back(), " 96 48         7");
}

TEST_F(AsciiWrite, RejectsOtherMapCountsAndShortArrays) {
  EXPECT_THROW(write("ts", std::vector<double>(kStdPoints * 5, 0.0), 5), Fatal);
  EXPECT_THROW(write("ts", std::vector<double>(kStdPoints * 12, 0.0), 0), Fatal);
  EXPECT_THROW(write("ts", std::vector<double>(kStdPoints * 11, 0.0), 12), Fatal);
  EXPECT_FALSE(std::filesystem::exists(dir.file("ts.gcm.")));
}

// A table that cannot be written whole, or a report that cannot reach
// standard output, is a fatal error naming the file or standard output.
TEST_F(AsciiWrite, WriteFailuresAreFatal) {
  const std::vector<double> maps(12 * kStdPoints, 1.0);
  const std::string file = dir.file("ts2.gcm.");
  struct Case {
    const char* what;
    test::ChildOptions options;
    std::string fatal;
  };
  const std::vector<Case> cases = {
      {"table cut short", test::ChildOptions::limit(100000),
       " *** Error: cannot write file " + file + ": File too large\n"},
      {"report lost", test::ChildOptions::full_stdout(),
       " *** Error: cannot write standard output: No space left on device\n"},
      {"all written", test::ChildOptions::limit(1 << 20), ""},
  };
  for (const auto& c : cases) {
    const auto r = test::run_in_child(
        [&] {
          writer.asciiwrite("ts2", maps, 12, 12, cat, title);
          return 0;
        },
        c.options);
    EXPECT_EQ(r.status, c.fatal.empty() ? 0 : 99) << c.what;
    EXPECT_EQ(r.fatal, c.fatal) << c.what;
  }
  EXPECT_EQ(read_lines(file).size(), 2u + 4608u);  // the last case
}

}  // namespace
}  // namespace vantor
