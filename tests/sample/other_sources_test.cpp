// The sample set's files of the other sources, read back in their fixed-column layouts.
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "fields/observed_map.h"
#include <gtest/gtest.h>

#include "sample/basin_map_file.h"
#include "sample/ccc_files.h"
#include "sample/cru_files.h"
#include "sample/run_layout.h"
#include "sample/storm_filter_files.h"
#include "sources/ccc_file.h"
#include "support/temp_dir.h"
#include "text/fixed_columns.h"
#include "text/line_stream.h"

namespace vantor::sample::test {
namespace {

// The files of the other sources, written by their writers on the standard grid.
class OtherSourcesTest : public ::testing::Test {
 protected:
  // The grid is built once for the whole suite from the standard mask and shared through grid();
  // dir_ is an ordinary member, so each test still gets its own temporary directory and never sees
  // another test's files.
  static void SetUpTestSuite() {
    StandardMask mask;
    read_standard_mask(locate_standard_mask(""), mask);
    grid_ = std::make_unique<SampleGrid>(standard_grid(mask));
  }
  // Releasing the grid here keeps the static pointer from holding the grid past the suite.
  static void TearDownTestSuite() { grid_.reset(); }
  const SampleGrid& grid() const { return *grid_; }
  // Names a file inside this test's temporary directory; the file need not exist yet.
  std::string path(const std::string& name) const { return dir_.file(name); }

  vantor::test::TempDir dir_;

 private:
  static inline std::unique_ptr<SampleGrid> grid_;
};

// Returns the file's lines without their newlines; a file that cannot be opened gives an empty
// vector, which the size assertions of the callers then report.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// append_ccc_value must match snprintf's "%12.5E" byte for byte over signs, zero, tiny and huge
// exponents and values near a rounding boundary; a mismatch names the value.
TEST(CccValue, IsWrittenAsPrintfWritesTwelveColumnsWithFiveDecimals) {
  for (double v : {273.15, -1.5, 0.0, 1.0e-5, 9.999995e3, 0.1, -0.000123456, 1.0e10, 98765.4321, 1.0}) {
    char want[32];
    std::snprintf(want, sizeof want, "%12.5E", v);
    std::string got;
    append_ccc_value(got, v);
    EXPECT_EQ(got, want) << v;
  }
  // The digit rounding carries into the exponent.
  std::string got;
  // 9.999996 rounds to a mantissa of 10.00000, so the writer has to renormalise to 1.00000 and
  // raise the exponent to +01 instead of printing 10.00000E+00.
  append_ccc_value(got, 9.999996);
  EXPECT_EQ(got, " 1.00000E+01");
}

TEST_F(OtherSourcesTest, CccFilesHoldTwelveMonthlyRecordsOfTheStandardGrid) {
  for (const CccRun& r : ccc_runs()) {
    // The writer takes a base path and adds "_<code>.mon" for each field, which is how the names
    // below are built.
    write_ccc_run(path("ccc"), grid(), r.climate);
    for (const char* code : {"gt", "pr", "ps", "gc", "to"}) {
      CccFile f;
      const std::string name = path("ccc") + "_" + code + ".mon";
      ASSERT_TRUE(f.open(name)) << name;
      // The buffer holds the largest record the reader allows, so read has room whatever the
      // header says; only the first 97 x 48 values are checked.
      std::vector<double> v(static_cast<std::size_t>(kCccMaxNx * kCccMaxNy));
      for (int m = 1; m <= 12; ++m) {
        CccHeader h;
        f.read(h, v.data());
        EXPECT_EQ(h.nx(), 97);
        EXPECT_EQ(h.ny(), 48);
        // Header word 2 carries the month, so the twelve records must come in order 1 to 12.
        EXPECT_EQ(h.word2, m);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.begin() + 97 * 48);
        if (std::string(code) == "gt") {
          EXPECT_GT(*lo, 200.0);
          EXPECT_LT(*hi, 320.0);
        }
        if (std::string(code) == "gc") {
          // In every month the ground cover's lowest value is exactly -1 and none exceeds 1.
          EXPECT_EQ(*lo, -1.0);
          EXPECT_LE(*hi, 1.0);
        }
        // The 97th column repeats the first.
        for (int j = 0; j < 48; ++j) EXPECT_EQ(v[static_cast<std::size_t>(96 + 97 * j)], v[static_cast<std::size_t>(97 * j)]);
      }
      f.close();
    }
  }
}

// Each CRU file is two header lines and then twelve maps of 360 lines; each line holds 720
// integers of five columns, 3600 characters.
TEST_F(OtherSourcesTest, CruFilesHoldTwelveMapsOf720By360Values) {
  write_cru_files(dir_.path().string(), grid());
  for (const char* name : {"ctmp8190.dat", "cpre8190.dat", "ccld8190.dat"}) {
    const auto lines = lines_of(path(name));
    ASSERT_EQ(lines.size(), 2u + 12u * 360u) << name;
    long long missing = 0, values = 0;
    // lo and hi start beyond any five-column value, so the first value that is not missing sets
    // both.
    std::int32_t lo = 1 << 30, hi = -(1 << 30);
    for (std::size_t k = 2; k < lines.size(); ++k) {
      ASSERT_EQ(lines[k].size(), 3600u) << name << " line " << k + 1;
      for (std::size_t c = 0; c < 720; ++c) {
        std::int32_t v = 0;
        // Field c takes columns 5c to 5c + 4; -9999 marks a missing cell and stays out of the
        // range.
        ASSERT_TRUE(parse_int_field(std::string_view(lines[k]).substr(5 * c, 5), v)) << name << " line " << k + 1;
        ++values;
        if (v == -9999) {
          ++missing;
        } else {
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
    }
    EXPECT_EQ(values, 720LL * 360 * 12);
    // Land cells outside Antarctica hold data: about a quarter of the globe.
    EXPECT_GT(missing, values * 6 / 10) << name;
    EXPECT_LT(missing, values * 85 / 100) << name;
    if (std::string(name) == "ctmp8190.dat") {
      EXPECT_GT(lo, -700);  // tenths of a degree Celsius
      EXPECT_LT(hi, 450);
    } else {
      EXPECT_GE(lo, 0);
      // The cloud file is bounded by 100 and the precipitation file by 400.
      EXPECT_LE(hi, std::string(name) == "ccld8190.dat" ? 100 : 400);
    }
    // The northernmost row (the first line of a map) lies in the Arctic Ocean.
    EXPECT_EQ(lines[2].substr(0, 5), "-9999");
  }
}

TEST_F(OtherSourcesTest, StormFilterFilesHoldOneMapOfTheStandardGrid) {
  write_storm_filter_files(dir_.path().string(), grid());
  for (const char* name : {"Runpresa/stormfilt.pres.djf.dat", "Runpresa/stormfilt.pres.jja.dat",
                           "Run34m2a/stormfilt.34m2a.djf.dat", "Run34m2a/stormfilt.34m2a.jja.dat"}) {
    const auto lines = lines_of(path(name));
    // One header line, then the 4608 values of the 96 x 48 grid eight to a line: 576 value lines.
    ASSERT_EQ(lines.size(), 1u + 4608u / 8u) << name;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      ASSERT_EQ(lines[k].size(), 80u);
      for (std::size_t c = 0; c < 8; ++c) {
        double v = 0.0;
        // Field c takes columns 10c to 10c + 9 and is parsed with 3 as the decimals argument;
        // every value must lie strictly between 5 and 80.
        ASSERT_TRUE(parse_real_field(std::string_view(lines[k]).substr(10 * c, 10), 3, v));
        EXPECT_GT(v, 5.0);
        EXPECT_LT(v, 80.0);
      }
    }
  }
}

TEST_F(OtherSourcesTest, TheBasinMapReadsBackWithAll21Basins) {
  write_basin_map(path("data_basin_T31"), grid());
  LineStream in;
  ASSERT_TRUE(in.open(path("data_basin_T31")));
  std::vector<double> map(kStdPoints);
  // readdata prints as it reads; the captured text is thrown away so only the map is checked.
  testing::internal::CaptureStdout();
  readdata(in, {"BASN", "srf drainage basins", 96, 48, kCharacterForm}, map);
  testing::internal::GetCapturedStdout();
  // As a set of ints the map must hold exactly the codes 0 to 21, each at least once and nothing
  // else.
  std::set<int> codes(map.begin(), map.end());
  std::set<int> want;
  for (int k = 0; k <= 21; ++k) want.insert(k);
  EXPECT_EQ(codes, want);
}

}  // namespace
}  // namespace vantor::sample::test
