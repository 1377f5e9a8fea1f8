// Tests of the zonal-mean profiles and their shared page axis.
#include "stats/zonal_mean.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "text/arrays.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using vantor::test::split_lines;

struct Axis {
  double bottom = 0, top = 0;
  std::int32_t incz = 0, jncz = 0;
};

Axis axis_of(const ZonalAxis& z) { return {z.zmin, z.zmax, z.incz, z.jncz}; }

// A grid whose rows hold the given values at every longitude; the western
// half of each row is land.
struct Grid {
  int nlon = 0, nlat = 0;
  std::vector<double> arr;
  std::vector<std::int32_t> mask;
  Grid(int nlon_, std::vector<double> rows) : nlon(nlon_), nlat(static_cast<int>(rows.size())) {
    for (double v : rows) {
      for (int i = 0; i < nlon; ++i) {
        arr.push_back(v);
        mask.push_back(i < nlon / 2 ? 1 : 0);
      }
    }
  }
};

Axis run(ZonalMean& zm, const Grid& g, int ipan, ZonArr& zon, double vmiss = kMissing) {
  Axis a;
  a = axis_of(zm.zonmean(g.arr, g.mask, zon, ipan, g.nlon, g.nlat, vmiss));
  return a;
}

struct AxisCase {
  const char* what;
  std::vector<double> rows;
  double bottom, top;
  int incz, jncz;
};

class ZonmeanAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(ZonmeanAxis, FirstPanelAxis) {
  const AxisCase& c = GetParam();
  ZonalMean zm;
  ZonArr zon{};
  ::testing::internal::CaptureStdout();
  const Axis a = run(zm, Grid(8, c.rows), 1, zon);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no warning for an ordinary range";
  EXPECT_NEAR(a.bottom, c.bottom, 1e-9);
  EXPECT_NEAR(a.top, c.top, 1e-9);
  EXPECT_EQ(a.incz, c.incz);
  EXPECT_EQ(a.jncz, c.jncz);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ZonmeanAxis,
    ::testing::Values(
        // Range 0 widens to 4.5..5.5; a range of exactly 1.0 lies below the
        // product 1.0000000000000007, so zscal is 0.01 and m = 99.
        AxisCase{"flat", {5.0, 5.0, 5.0}, 4.4, 5.6, 6, 4},
        AxisCase{"mixed sign", {-3.2, 10.0, 27.8}, -10.0, 30.0, 4, 4},
        AxisCase{"all negative", {-40.0, -20.0, -2.5}, -40.0, 0.0, 4, 4},
        // A range of exactly 10 gives zscal 0.1 and m = 99, not zscal 1.0 and m = 10.
        AxisCase{"power of ten", {0.0, 10.0}, 0.0, 10.0, 5, 4},
        AxisCase{"m 15..19", {0.0, 1.7}, 0.0, 2.0, 4, 5},
        AxisCase{"m 20..29", {0.0, 2.5}, 0.0, 2.5, 5, 2},
        AxisCase{"m 50..59", {0.0, 5.5}, 0.0, 6.0, 4, 5},
        AxisCase{"m 60..79", {0.0, 7.0}, 0.0, 7.0, 7, 2},
        AxisCase{"m below 15", {0.0, 1.2}, 0.0, 1.2, 4, 3}));

TEST(Zonmean, ProfilesAverageValidPointsAndMarkRowsWithoutAny) {
  // 4 x 2 grid, columns 1 and 2 land. Row 1: land points missing.
  const int nlon = 4, nlat = 2;
  const double vmiss = -999.0;
  const std::vector<double> arr = {vmiss, vmiss, 2.0, 4.0, 1.0, 2.0, 3.0, 4.0};
  const std::vector<std::int32_t> mask = {1, 2, 0, 0, 1, 1, 0, 0};
  ZonalMean zm;
  ZonArr zon{};
  double bottom, top;
  std::int32_t incz, jncz;
  const ZonalAxis ax = zm.zonmean(arr, mask, zon, 1, nlon, nlat, vmiss);
  bottom = ax.zmin;
  top = ax.zmax;
  incz = ax.incz;
  jncz = ax.jncz;
  EXPECT_DOUBLE_EQ(zon[0][0], 3.0);  // (2 + 4) / 2: the missing points are no zeros
  EXPECT_DOUBLE_EQ(zon[1][0], -9999.0);
  EXPECT_DOUBLE_EQ(zon[2][0], 3.0);
  EXPECT_DOUBLE_EQ(zon[0][1], 2.5);
  EXPECT_DOUBLE_EQ(zon[1][1], 1.5);
  EXPECT_DOUBLE_EQ(zon[2][1], 3.5);
  // The -9999.0 markers take no part in the range: it is 1.5..3.5.
  EXPECT_DOUBLE_EQ(zm.ZMIN, 1.5);
  EXPECT_DOUBLE_EQ(zm.ZMAX, 3.5);
  EXPECT_NEAR(bottom, 1.5, 1e-12);
  EXPECT_NEAR(top, 3.5, 1e-12);
  EXPECT_EQ(incz, 4);
  EXPECT_EQ(jncz, 5);
}

// Whatever flag the read declared, a failed read's -1e20 and values that are
// not finite are no values either; a row with no value at all is -9999.0 in
// every column and leaves the axis to the rows that have values.
TEST(Zonmean, FlagsFailedReadsAndNonFiniteValuesAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> arr = {kMissing, 6.0, -999.0, nan, -200.0, 8.0};
  const std::vector<std::int32_t> mask = {1, 1, 0, 0, 0, 1};
  ZonalMean zm;
  ZonArr zon{};
  zm.zonmean(arr, mask, zon, 1, 2, 3, -999.0);
  EXPECT_DOUBLE_EQ(zon[0][0], 6.0);
  EXPECT_DOUBLE_EQ(zon[1][0], 6.0);
  EXPECT_DOUBLE_EQ(zon[2][0], -9999.0);
  for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(zon[static_cast<std::size_t>(c)][1], -9999.0) << "column " << c + 1;
  EXPECT_DOUBLE_EQ(zon[0][2], -96.0);  // -200 is a value where the flag is -999
  zm.zonmean(arr, mask, zon, 1, 2, 3, -200.0);
  EXPECT_DOUBLE_EQ(zon[0][2], 8.0);
  EXPECT_DOUBLE_EQ(zon[2][2], -9999.0);
  EXPECT_DOUBLE_EQ(zon[0][1], -999.0);  // and -999 is a value where the flag is -200
  EXPECT_DOUBLE_EQ(zm.ZMIN, -999.0);
  EXPECT_DOUBLE_EQ(zm.ZMAX, 8.0);
}

TEST(Zonmean, PageCarriesTheAxisUntilTheNextFirstPanel) {
  ZonalMean zm;
  ZonArr zon{};
  const Axis p1 = run(zm, Grid(4, {-3.2, 27.8}), 1, zon);
  EXPECT_NEAR(p1.top, 30.0, 1e-9);
  EXPECT_NEAR(p1.bottom, -10.0, 1e-9);

  // Inside the first panel's range: the same axis.
  const Axis p2 = run(zm, Grid(4, {0.0, 5.0}), 2, zon);
  EXPECT_DOUBLE_EQ(p2.top, p1.top);
  EXPECT_DOUBLE_EQ(p2.bottom, p1.bottom);
  EXPECT_EQ(p2.incz, p1.incz);
  EXPECT_EQ(p2.jncz, p1.jncz);
  EXPECT_DOUBLE_EQ(zm.ZMIN, -3.2);
  EXPECT_DOUBLE_EQ(zm.ZMAX, 27.8);

  // Beyond it: a wider axis covering panels 1 to 3.
  const Axis p3 = run(zm, Grid(4, {-45.0, 0.0}), 3, zon);
  EXPECT_NEAR(p3.top, 30.0, 1e-9);
  EXPECT_NEAR(p3.bottom, -50.0, 1e-9);
  EXPECT_EQ(p3.incz, 8);
  EXPECT_EQ(p3.jncz, 2);

  // A new page starts afresh.
  const Axis p4 = run(zm, Grid(4, {0.0, 5.0}), 1, zon);
  EXPECT_NEAR(p4.bottom, 0.0, 1e-9);
  EXPECT_NEAR(p4.top, 5.0, 1e-9);
  EXPECT_DOUBLE_EQ(zm.ZMIN, 0.0);
  EXPECT_DOUBLE_EQ(zm.ZMAX, 5.0);
}

TEST(Zonmean, FlatRangeWidensTheStoredExtremesToo) {
  ZonalMean zm;
  ZonArr zon{};
  run(zm, Grid(4, {5.0, 5.0}), 1, zon);
  EXPECT_DOUBLE_EQ(zm.ZMIN, 4.5);
  EXPECT_DOUBLE_EQ(zm.ZMAX, 5.5);
}

// A page without a mean so far has no range to scale: whether its grid has no
// rows or no point of it holds a value, the axis is that of profiles all at
// zero, nothing is written, and the page's next panel with values sets the
// range alone.
TEST(Zonmean, NoMeanOnThePageGetsTheAxisOfZeroProfilesWithoutAWarning) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Grid grid;
  } cases[] = {{"no rows", Grid(96, {})},
               {"every point the flag", Grid(8, {kMissing, kMissing, kMissing})},
               {"every point not finite", Grid(4, {nan, nan})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZonalMean zm;
    ZonArr zon{};
    ::testing::internal::CaptureStdout();
    const Axis a = run(zm, c.grid, 1, zon);
    const Axis again = run(zm, c.grid, 2, zon);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    for (const Axis& x : {a, again}) {
      EXPECT_NEAR(x.bottom, -0.6, 1e-12);
      EXPECT_NEAR(x.top, 0.6, 1e-12);
      EXPECT_EQ(x.incz, 6);
      EXPECT_EQ(x.jncz, 4);
    }
    EXPECT_EQ(zm.ZMIN, 1.0e20);
    EXPECT_EQ(zm.ZMAX, -1.0e20);
    for (int j = 0; j < c.grid.nlat; ++j) {
      for (int col = 0; col < 3; ++col) EXPECT_EQ(zon[static_cast<std::size_t>(col)][static_cast<std::size_t>(j)], -9999.0);
    }
    // The next panel's means alone make the range.
    const Axis p3 = run(zm, Grid(4, {0.0, 5.0}), 3, zon);
    EXPECT_NEAR(p3.bottom, 0.0, 1e-9);
    EXPECT_NEAR(p3.top, 5.0, 1e-9);
    EXPECT_EQ(zm.ZMIN, 0.0);
    EXPECT_EQ(zm.ZMAX, 5.0);
  }
}

TEST(Zonmean, HugeRangeWarnsWithTheScaleOfTheLastProduct) {
  ZonalMean zm;
  ZonArr zon{};
  ::testing::internal::CaptureStdout();
  const Axis a = run(zm, Grid(2, {0.0, 1.0e17}), 1, zon);
  const auto lines = split_lines(::testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 1u);
  // 31 products end at 1.0000000000000008e16, so m is 999 and not 1000.
  EXPECT_EQ(lines[0], " Error in zonmean:   zmax= 1e+17   zmin= 0.0   zscal= 100000000000000.08   m= 999");
  EXPECT_EQ(a.jncz, 4);
  EXPECT_GE(a.top, 1.0e17);
  EXPECT_LE(a.bottom, 0.0);
}

TEST(Zonmean, RejectsMoreRowsThanTheProfilesHold) {
  ZonalMean zm;
  ZonArr zon{};
  std::vector<double> arr(1001, 0.0);
  std::vector<std::int32_t> mask(1001, 0);
  EXPECT_THROW(zm.zonmean(arr, mask, zon, 1, 1, 1001, kMissing), Fatal);
  EXPECT_THROW(zm.zonmean(arr, mask, zon, 1, 2, 600, kMissing), Fatal);
}

}  // namespace
}  // namespace vantor
