// Tests of the area-weighted global, hemispheric and land/ocean summary line.
#include "stats/area_means.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "text/arrays.h"
#include "text/fatal.h"
#include "text/fixed_text.h"

namespace vantor {
namespace {

constexpr double kPi = 3.14159265358979;

std::vector<std::int32_t> half_land(int nlon, int nlat) {
  std::vector<std::int32_t> m(static_cast<std::size_t>(nlon * nlat));
  for (int j = 0; j < nlat; ++j)
    for (int i = 0; i < nlon; ++i) m[static_cast<std::size_t>(i + nlon * j)] = i < nlon / 2 ? 1 : 0;
  return m;
}

// The number after `key` in a summary line.
double number_after(const std::string& line, const std::string& key) {
  const auto p = line.find(key);
  EXPECT_NE(p, std::string::npos) << key << " in " << line;
  return std::atof(line.substr(p + key.size(), 8).c_str());
}

TEST(Globmean, FormsAndFixedLines) {
  const int nlon = 96, nlat = 48;
  struct Case {
    const char* what;
    double value;
    std::vector<std::int32_t> mask;
    const char* line;
  };
  std::vector<std::int32_t> no_land(96 * 48, 0);
  std::vector<std::int32_t> unknown_first = half_land(nlon, nlat);
  unknown_first[0] = -1;
  std::vector<std::int32_t> unknown_rest(96 * 48, -1);
  unknown_rest[0] = 1;
  const std::vector<Case> cases = {
      {"constant, ordinary mask", 1.0, half_land(nlon, nlat),
       "globe=   1.000 ocn=   1.000 land=   1.000 range=   1.000    1.000"},
      // A set without a point has no mean: n/a, never a 0.000 a reader takes for one.
      {"no land point", 2.0, no_land, "globe=   2.000 ocn=   2.000 land=     n/a range=   2.000    2.000"},
      // -1 at (1,1) selects the hemispheric form whatever the rest holds.
      {"mask(1,1) = -1", -3.5, unknown_first, "globe=  -3.500  sh=  -3.500   nh=  -3.500 range=  -3.500   -3.500"},
      // 1 at (1,1) keeps the land/ocean form; the -1 points count as land.
      {"-1 elsewhere", 4.0, unknown_rest, "globe=   4.000 ocn=     n/a land=   4.000 range=   4.000    4.000"},
      {"too wide", 123456.0, half_land(nlon, nlat),
       "globe=******** ocn=******** land=******** range=******** ********"},
  };
  for (const Case& c : cases) {
    std::vector<double> arr(96 * 48, c.value);
    FixedText<100> sub("old text that must go away entirely, up to the last of the hundred characters...");
    globmean(arr, c.mask, sub, nlon, nlat);
    EXPECT_EQ(sub.content(), c.line) << c.what;
    EXPECT_EQ(std::string(c.line).size(), 65u);
    EXPECT_TRUE(is_blank(sub.view().substr(65))) << c.what;
  }
}

TEST(Globmean, SineOfLatitudeIsAntisymmetric) {
  const int nlon = 96, nlat = 48;
  std::vector<double> arr(static_cast<std::size_t>(nlon * nlat));
  for (int j = 1; j <= nlat; ++j) {
    const double phi = (j - 0.5) * kPi / nlat - kPi / 2;
    for (int i = 1; i <= nlon; ++i) arr[static_cast<std::size_t>(i - 1 + nlon * (j - 1))] = std::sin(phi);
  }
  std::vector<std::int32_t> mask(arr.size(), 0);
  mask[0] = -1;
  const std::string line = globmean_line(arr, mask, nlon, nlat);
  EXPECT_LT(std::fabs(number_after(line, "globe=")), 0.0005) << line;
  const double sh = number_after(line, "sh=");
  const double nh = number_after(line, "nh=");
  EXPECT_LT(sh, 0.0);
  EXPECT_DOUBLE_EQ(sh, -nh);
  EXPECT_NEAR(nh, 0.5, 0.01);  // mean of sin over cos-weighted northern latitudes
  EXPECT_EQ(line.substr(41), " range=  -0.999    0.999");
}

TEST(Globmean, OddRowCountPutsTheMiddleRowNorth) {
  const int nlon = 3, nlat = 5;
  std::vector<double> arr;
  std::vector<double> w(6);
  for (int j = 1; j <= nlat; ++j) {
    w[static_cast<std::size_t>(j)] = std::cos((j - 0.5) * kPi / nlat - kPi / 2);
    for (int i = 0; i < nlon; ++i) arr.push_back(j);
  }
  std::vector<std::int32_t> mask(arr.size(), -1);
  const std::string line = globmean_line(arr, mask, nlon, nlat);
  const double sh = (w[1] * 1 + w[2] * 2) / (w[1] + w[2]);
  const double nh = (w[3] * 3 + w[4] * 4 + w[5] * 5) / (w[3] + w[4] + w[5]);
  EXPECT_NEAR(number_after(line, "sh="), sh, 0.0005) << line;
  EXPECT_NEAR(number_after(line, "nh="), nh, 0.0005) << line;
  const double globe = (2 * w[1] + 4 * w[2] + 6 * w[3] + 8 * w[4] + 10 * w[5]) / (2 * (w[1] + w[2] + w[3] + w[4] + w[5]));
  EXPECT_NEAR(number_after(line, "globe="), globe, 0.0005) << line;
}

TEST(Globmean, WeightsFollowEqualBandsNotTheGridsLatitudes) {
  // One hot row at the equator against one at the pole: the equator row weighs more.
  const int nlon = 4, nlat = 4;
  std::vector<double> polar(16, 0.0), equatorial(16, 0.0);
  for (int i = 0; i < nlon; ++i) {
    polar[static_cast<std::size_t>(i)] = 1.0;
    equatorial[static_cast<std::size_t>(i + nlon)] = 1.0;
  }
  std::vector<std::int32_t> mask(16, 0);
  const double c1 = std::cos(-3 * kPi / 8), c2 = std::cos(-kPi / 8);
  const double total = 2 * (c1 + c2);
  EXPECT_NEAR(number_after(globmean_line(polar, mask, nlon, nlat), "globe="), c1 / total, 0.0005);
  EXPECT_NEAR(number_after(globmean_line(equatorial, mask, nlon, nlat), "globe="), c2 / total, 0.0005);
}

TEST(Globmean, NoRowsHaveNoMeansAndNoRange) {
  std::vector<double> arr(10, 7.0);
  std::vector<std::int32_t> mask(10, 1);
  EXPECT_EQ(globmean_line(arr, mask, 10, 0), "globe=     n/a ocn=     n/a land=     n/a range=     n/a      n/a");
  mask[0] = -1;
  EXPECT_EQ(globmean_line(arr, mask, 10, -3), "globe=     n/a  sh=     n/a   nh=     n/a range=     n/a      n/a");
}

// With a flag, flagged and non-finite points are left out of every mean and
// of the range; a value that is only another read's flag counts.
TEST(Globmean, FlaggedAndNonFinitePointsAreLeftOut) {
  const int nlon = 8, nlat = 4;
  const auto mask = half_land(nlon, nlat);
  std::vector<double> arr(static_cast<std::size_t>(nlon * nlat));
  for (std::size_t k = 0; k < arr.size(); ++k) arr[k] = k % 2 ? 3.0 : 1.0;
  const std::string whole = globmean_line(arr, mask, nlon, nlat, -1.0e20);
  EXPECT_EQ(whole, globmean_line(arr, mask, nlon, nlat));
  EXPECT_EQ(number_after(whole, "globe="), 2.0);
  // Leaving out a 1.0 and a 3.0 side by side, on land and at sea, keeps every mean and the range.
  auto at = [&](int i, int j) -> double& { return arr[static_cast<std::size_t>(j * nlon + i)]; };
  for (int j = 0; j < nlat; ++j) {
    at(2, j) = at(3, j) = -1.0e20;
    at(6, j) = std::nan("");
    at(7, j) = j % 2 ? std::numeric_limits<double>::infinity() : -1.0e20;
  }
  EXPECT_EQ(globmean_line(arr, mask, nlon, nlat, -1.0e20), whole);
  for (int j = 0; j < nlat; ++j) at(2, j) = at(3, j) = 999.0;
  EXPECT_EQ(number_after(globmean_line(arr, mask, nlon, nlat, -1.0e20), "land="), (1.0 + 3.0 + 999.0 + 999.0) / 4);
}

TEST(Globmean, RejectsAGridLargerThanTheArrays) {
  std::vector<double> arr(10, 0.0);
  std::vector<std::int32_t> mask(10, 0);
  EXPECT_THROW(globmean_line(arr, mask, 4, 3), Fatal);
}

}  // namespace
}  // namespace vantor
