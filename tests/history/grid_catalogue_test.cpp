// Latitude tables, weights and longitudes of the grid catalogue.
#include "history/grid_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vantor {
namespace {

TEST(GridCatalogue, GaussianTablesHoldTheRoundedValues) {
  struct Case {
    int m;
    double lat1, w1, w2;
  };
  // First latitude and first two weights of each built-in table.
  for (const Case& c : {Case{40, -1.5114194265, 0.0045212771, 0.0104982845},
                        Case{48, -1.5212131731, 0.0031533461, 0.0073275539},
                        Case{64, -1.5335125831, 0.0018863978, 0.0041436103}}) {
    SCOPED_TRACE(c.m);
    const double* lat = gaussian_latitudes(c.m);
    const double* w = gaussian_weights(c.m);
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(lat[0], c.lat1);
    // Each table runs south to north and is mirrored about the equator, so the last latitude is
    // the first one negated.
    EXPECT_EQ(lat[c.m - 1], -c.lat1);
    EXPECT_EQ(w[0], c.w1);
    EXPECT_EQ(w[1], c.w2);
    for (int j = 0; j < c.m; ++j) {
      EXPECT_EQ(lat[j], -lat[c.m - 1 - j]);
      EXPECT_EQ(w[j], w[c.m - 1 - j]);
      if (j > 0) {
        EXPECT_LT(lat[j - 1], lat[j]);
      }
      // Every value is a number of 10 decimal places.
      EXPECT_EQ(lat[j], std::round(lat[j] * 1e10) / 1e10);
    }
  }
  // 47 has no built-in table, so no pointer is returned.
  EXPECT_EQ(gaussian_latitudes(47), nullptr);
}

TEST(GridCatalogue, WeightsSumToTwoAndFollowTheRule) {
  // The sizes mix the three built-in Gaussian tables with other row counts, including the 73-row
  // grid that has both poles.
  for (int m : {1, 2, 40, 48, 64, 73, 90, 180, 360}) {
    SCOPED_TRACE(m);
    std::vector<double> phi(static_cast<size_t>(m)), w(static_cast<size_t>(m));
    grid_latitudes(m, phi.data(), w.data());
    double s = 0.0;
    for (double v : w) s += v;
    // The weights should sum to 2, the integral of cos(phi) from -pi/2 to pi/2.
    EXPECT_NEAR(s, 2.0, 1e-13);
    // The small tolerance lets the 73-row grid put rows exactly on the poles.
    EXPECT_GT(phi[0], -kHalfPi - 1e-15);
    EXPECT_LT(phi[static_cast<size_t>(m - 1)], kHalfPi + 1e-15);
  }
  // Regular grid without poles: cos weights.
  std::vector<double> phi(90), w(90);
  grid_latitudes(90, phi.data(), w.data());
  // 90 rows without poles are pi/90 wide, so the first centre sits half a row, pi/180, above the
  // south pole.
  EXPECT_DOUBLE_EQ(phi[0], -kHalfPi + kPi * 0.5 / 90);
  // Only the ratio is compared, because the weights are scaled so that they sum to 2.
  EXPECT_NEAR(w[44] / w[0], std::cos(phi[44]) / std::cos(phi[0]), 1e-12);
}

TEST(GridCatalogue, SeventyThreeRowsIncludeBothPolesWithCaps) {
  std::vector<double> phi(73), w(73);
  grid_latitudes(73, phi.data(), w.data());
  EXPECT_EQ(phi[0], -kHalfPi);
  EXPECT_NEAR(phi[72], kHalfPi, 1e-15);
  EXPECT_NEAR(phi[36], 0.0, 1e-15);
  // The 73 rows are pi/72 apart, so the polar cap reaches half a spacing, pi/144, from the pole;
  // its area in sine units is 1 - sin(pi/2 - pi/144).
  const double cap = 1.0 - std::sin(kHalfPi - kPi / 144.0);
  const double band = std::cos(phi[36]) * kPi / 72.0;
  EXPECT_NEAR(w[0] / w[36], cap / band, 1e-12);
  EXPECT_EQ(w[0], w[72]);
}

TEST(GridCatalogue, LongitudesOfBothConventions) {
  std::vector<double> lam(96), b(97);
  // With false, the centres sit at half cells and the 97 edges run from 0 to 2pi.
  grid_longitudes(96, false, lam.data(), b.data());
  EXPECT_DOUBLE_EQ(lam[0], kTwoPi * 0.5 / 96);
  EXPECT_EQ(b[0], 0.0);
  EXPECT_EQ(b[96], kTwoPi);
  EXPECT_DOUBLE_EQ(b[48], kTwoPi * 48 / 96);
  // With true, the first centre is on 0 and the edges after the first move back half a cell.
  grid_longitudes(96, true, lam.data(), b.data());
  EXPECT_EQ(lam[0], 0.0);
  EXPECT_EQ(b[0], 0.0);
  EXPECT_DOUBLE_EQ(b[1], kTwoPi * 0.5 / 96);
  EXPECT_DOUBLE_EQ(b[96], kTwoPi * 95.5 / 96);
}

TEST(GridCatalogue, LatitudeEdgesOfCoarseAndFineGrids) {
  std::vector<double> phi(48), w(48), sc(49), sf(49);
  grid_latitudes(48, phi.data(), w.data());
  coarse_lat_edges(48, phi.data(), sc.data());
  fine_lat_edges(48, phi.data(), sf.data());
  // Edges are in sine of latitude, so both kinds end at -1 and 1.
  EXPECT_EQ(sc[0], -1.0);
  EXPECT_EQ(sc[48], 1.0);
  EXPECT_EQ(sf[0], -1.0);
  EXPECT_EQ(sf[48], 1.0);
  // Coarse edges average the sines of neighbouring rows, while fine edges take the sine of their
  // mid-latitude.
  EXPECT_DOUBLE_EQ(sc[1], 0.5 * (std::sin(phi[0]) + std::sin(phi[1])));
  EXPECT_DOUBLE_EQ(sf[1], std::sin(0.5 * (phi[0] + phi[1])));
  EXPECT_NE(sc[1], sf[1]);
}

}  // namespace
}  // namespace vantor
