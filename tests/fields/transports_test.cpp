// Tests of the meridional transports QTRANS, QTRANS2, ATRANS and LTRANS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "text/fatal.h"

namespace vantor::testing {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kR2 = 40592444288400.0;
constexpr double kR = 6371220.0;

double deg(int j) { return -90.0 + 3.75 * (j - 1); }  // southern edge of row j, degrees
double south(int j) { return -1.570796326794895 + ((j - 1) * kPi) / 48; }
double north(int j) { return -1.570796326794895 + (j * kPi) / 48; }
double cell_area(int j) { return ((std::sin(north(j)) - std::sin(south(j))) * (6.28318530717958 / 96)) * kR2; }

class TransportTest : public CatalogueTest {
 protected:
  // Every point of row j holds the same value; returns it.
  double row_value(int j) const {
    const double v = at(1, j);
    for (int i = 2; i <= kStdLon; ++i) EXPECT_EQ(at(i, j), v) << "row " << j << " point " << i;
    return v;
  }
  std::string listing;
};

TEST_F(TransportTest, QtransOfAConstantFluxGrowsWithTheAreaSouthOfEachRow) {
  fetch.set("QFLUX", 2.0, "W/m@S@2@N@");
  readfiel("QTRANS", 5, 3, 2);
  ASSERT_EQ(fetch.calls.size(), 1u);
  EXPECT_EQ(fetch.calls[0].name, "QFLUX");
  EXPECT_EQ(fetch.calls[0].iper, 5);
  EXPECT_EQ(fetch.calls[0].irun, 3);
  EXPECT_EQ(fetch.calls[0].lev, 2);
  EXPECT_EQ(cunits, "10@S@15@N@ W");
  double t = 0.0;
  for (int j = 1; j <= kStdLat; ++j) {
    for (int i = 1; i <= kStdLon; ++i) t = t + 2.0 * (-cell_area(j));
    EXPECT_EQ(row_value(j), t * 1e-15) << j;
    // Closed form: the cap from the south pole to the row's northern edge.
    const double cap = 2.0 * kPi * kR2 * (std::sin(north(j)) + 1.0);
    EXPECT_NEAR(row_value(j), -2.0 * cap * 1e-15, 1e-9 * 2.0 * cap * 1e-15);
  }
  // The profile does not close: the whole sphere's flux arrives at the north pole.
  EXPECT_NEAR(row_value(48), -2.0 * 4.0 * kPi * kR2 * 1e-15, 1e-6);
}

// Ocean rows with a north-south temperature step of one degree, so that each
// row's transport is -(ocean points) * K * dx / dy with K = g * level * 2e13 * h.
TEST_F(TransportTest, Qtrans2ScalesWithOceanFractionLatitudeAndLevel) {
  fetch.set("TS", [](int, int j) { return static_cast<double>(j); }, "@S@o@N@C", FakeFetch::kAny, 0);
  struct Case {
    int land_points;  // land at i = 1..land_points in every row
    int level;
    int row;
    double g, h;
  };
  const std::vector<Case> cases = {
      {0, 1, 25, 0.1, 1.0},     // all ocean: g = 0.1; the equator: h = 1
      {12, 1, 25, 0.55, 1.0},   // 84 of 96 ocean (f = 0.875): g = 1 - 0.45
      {24, 1, 25, 1.0, 1.0},    // exactly three-quarters ocean: g = 1
      {60, 1, 25, 1.0, 1.0},    // mostly land: g = 1
      {24, 1, 21, 1.0, 1.0},    // 15S: h = 1
      {24, 3, 19, 1.0, 0.825},  // 22.5S: h = 1 - 2.5 * 0.07
      {24, 3, 31, 1.0, 0.825},  // 22.5N
      {24, 2, 17, 1.0, 0.3},    // 30S, where both branches give 0.3
      {24, 2, 1, 1.0, 0.3},     // the south pole
      {0, 2, 40, 0.1, 0.3},     // 56.25N, all ocean
      {24, 0, 25, 1.0, 1.0},    // level 0: no transport
  };
  int slot = 0;
  for (const auto& c : cases) {
    LandMask mask{};
    for (int j = 1; j <= kStdLat; ++j) {
      for (int i = 1; i <= c.land_points; ++i) mask[static_cast<std::size_t>((j - 1) * kStdLon + i - 1)] = 1;
    }
    fetch.set_mask(mask);
    fetch.calls.clear();
    readfiel("QTRANS2", 4, ++slot, c.level);  // a new slot opens the mask
    ASSERT_EQ(fetch.calls.size(), 1u);
    EXPECT_EQ(fetch.calls[0].iper, 0);  // always the whole-record mean
    EXPECT_EQ(fetch.calls[0].lev, c.level);
    const double phi = south(c.row);
    const double dx = (std::cos(phi) * (6.28318530717958 / 96)) * kR;
    const double dy = (kPi / 48) * kR;
    const double k = c.g * c.level * 2e13 * c.h;
    const double want = -(96 - c.land_points) * k * dx / dy * 1e-15;
    EXPECT_NEAR(row_value(c.row), want, std::fabs(want) * 1e-12 + 1e-300)
        << "land " << c.land_points << " row " << c.row << " level " << c.level;
    EXPECT_EQ(row_value(48), 0.0);  // the northernmost row has no row to its north
    EXPECT_EQ(cunits, "10@S@15@N@ W");
  }
}

TEST_F(TransportTest, Qtrans2IgnoresPointsThatAreLandInEitherRow) {
  fetch.set("TS", [](int i, int j) { return i * 0.5 + j * j; }, "@S@o@N@C");
  LandMask mask{};
  // Row 10 all land: rows 9 and 10 share no ocean. Row 30 is ocean only at
  // i = 1..10, row 31 only at i = 6..20: they share i = 6..10.
  for (int j = 1; j <= kStdLat; ++j) {
    for (int i = 1; i <= kStdLon; ++i) {
      int code = 0;
      if (j == 10) code = 2;
      if (j == 30 && i > 10) code = 1;
      if (j == 31 && (i < 6 || i > 20)) code = 1;
      mask[static_cast<std::size_t>((j - 1) * kStdLon + i - 1)] = code;
    }
  }
  fetch.set_mask(mask);
  readfiel("QTRANS2", 1, 1, 1);
  EXPECT_EQ(row_value(9), 0.0);
  EXPECT_EQ(row_value(10), 0.0);
  // Row 30: f = (10 + 15) / 2 / 96, g = 1; 11.25..15 degrees: h = 1.
  const double phi = south(30);
  const double dx = (std::cos(phi) * (6.28318530717958 / 96)) * kR;
  const double dy = (kPi / 48) * kR;
  double q = 0.0;
  for (int i = 6; i <= 10; ++i) q = q + ((2e13 * dx) * ((30.0 * 30.0) - (31.0 * 31.0))) / dy;
  EXPECT_DOUBLE_EQ(row_value(30), q * 1e-15);
}

// Net radiation that varies with latitude and longitude, and an ocean flux
// that varies otherwise: ATRANS must still close at the north pole.
TEST_F(TransportTest, AtransReadsTheRunTenSlotsLowerAndClosesAtTheNorthPole) {
  fetch.set("SABTP", [](int i, int j) { return 250.0 + 120.0 * std::cos((j - 24.5) / 15.0) + i * 0.01; },
            "W/m@S@2@N@", 2);
  fetch.set("FIRTP", [](int i, int j) { return 230.0 + 0.3 * j - 0.02 * i; }, "W/m@S@2@N@", 2);
  fetch.set("QFLUX", [](int i, int j) { return 5.0 * std::sin(i * 0.3) - 0.2 * j; }, "W/m@S@2@N@", 12);
  ::testing::internal::CaptureStdout();
  readfiel("ATRANS", 3, 12, 1);
  listing = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(fetch.names(), (std::vector<std::string>{"SABTP", "FIRTP", "QFLUX"}));
  EXPECT_EQ(fetch.calls[0].irun, 2);
  EXPECT_EQ(fetch.calls[1].irun, 2);
  EXPECT_EQ(fetch.calls[2].irun, 12);
  for (const auto& c : fetch.calls) EXPECT_EQ(c.iper, 3);
  EXPECT_EQ(cunits, "10@S@15@N@ W");
  double biggest = 0.0;
  for (int j = 1; j <= kStdLat; ++j) biggest = std::max(biggest, std::fabs(row_value(j)));
  EXPECT_GT(biggest, 1.0);  // petawatts
  EXPECT_LT(std::fabs(row_value(48)), biggest * 1e-12);
  // Two listing lines, the global means in free format.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2);
  EXPECT_EQ(listing.rfind(" atrans: zatot (W/m2) = ", 0), 0u) << listing;
  EXPECT_NE(listing.find("\n atrans: zotot (W/m2) = "), std::string::npos) << listing;
}

TEST_F(TransportTest, AtransWritesTheGlobalMeansAndRemovesThem) {
  // Power-of-two values make the area-weighted means exact.
  fetch.set("SABTP", 300.0, "W/m@S@2@N@");
  fetch.set("FIRTP", 236.0, "W/m@S@2@N@");
  fetch.set("QFLUX", -16.0, "W/m@S@2@N@");
  ::testing::internal::CaptureStdout();
  readfiel("ATRANS", 0, 11, 1);
  listing = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(listing, " atrans: zatot (W/m2) = 64.0\n atrans: zotot (W/m2) = -16.0\n");
  for (int j = 1; j <= kStdLat; ++j) EXPECT_EQ(row_value(j), 0.0) << j;
}

TEST_F(TransportTest, LtransRemovesTheGlobalMeanOfPrecipitationMinusEvaporation) {
  fetch.set("PRECIP", 3.0, "mm/day");
  fetch.set("AVAP", 1.0, "mm/day");
  ::testing::internal::CaptureStdout();
  readfiel("LTRANS", 0, 1, 1);
  listing = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(listing, " ltrans: P-E (mm/day) = 2.0\n");
  for (int j = 1; j <= kStdLat; ++j) EXPECT_EQ(row_value(j), 0.0) << j;

  // Wet tropics, dry subtropics: latent heat moves equatorward, and the
  // profile closes at the north pole.
  fetch.set("PRECIP", [](int i, int j) { return 2.0 + 6.0 * std::exp(-(j - 24.5) * (j - 24.5) / 20.0); }, "mm/day");
  fetch.set("AVAP", [](int i, int j) { return 3.0 + 0.01 * i; }, "mm/day");
  ::testing::internal::CaptureStdout();
  readfiel("LTRANS", 0, 1, 1);
  listing = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(listing.rfind(" ltrans: P-E (mm/day) = ", 0), 0u);
  EXPECT_EQ(fetch.names().back(), "AVAP");
  EXPECT_EQ(cunits, "10@S@15@N@ W");
  double biggest = 0.0;
  for (int j = 1; j <= kStdLat; ++j) biggest = std::max(biggest, std::fabs(row_value(j)));
  EXPECT_GT(biggest, 0.1);
  EXPECT_LT(std::fabs(row_value(48)), biggest * 1e-12);
  EXPECT_GT(row_value(12), 0.0);  // southern subtropics export northward
  EXPECT_LT(row_value(36), 0.0);  // northern subtropics export southward
}

TEST_F(TransportTest, AtransBelowTheFirstCatalogueSlotIsFatal) {
  fetch.set("SABTP", 1.0);
  try {
    readfiel("ATRANS", 0, 4, 1);
    FAIL() << "no error";
  } catch (const Fatal& e) {
    ASSERT_EQ(e.lines.size(), 1u);
    EXPECT_EQ(e.lines[0], " *** Fatal Error. Field ATRANS of run 4 reads run 4 - 10 = -6, below the first catalogue slot");
  }
  EXPECT_TRUE(fetch.calls.empty());
}

TEST_F(TransportTest, RowsAreEqualBandsFromTheSouthPole) {
  EXPECT_DOUBLE_EQ(south(1) * 180.0 / kPi, -90.0);
  EXPECT_NEAR(north(1) * 180.0 / kPi, -86.25, 1e-12);
  EXPECT_NEAR(south(25) * 180.0 / kPi, deg(25), 1e-12);
}

}  // namespace
}  // namespace vantor::testing
