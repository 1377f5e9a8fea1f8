// The overlay map of a grid pair: vlocat, bilinear positions, overlay entries, area weights.
#include "history/overlay_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "history/grid_catalogue.h"
#include "text/fatal.h"

namespace vantor {
namespace {

TEST(Vlocat, LocatesOnPeriodicAndPlainAxes) {
  // 96 longitude centres 1.875, 5.625, ... degrees (in radians).
  std::vector<double> lon(96);
  for (int i = 0; i < 96; ++i) lon[static_cast<size_t>(i)] = kTwoPi * (i + 0.5) / 96;
  const double deg = kTwoPi / 360.0;
  struct Case {
    double x;
    double period;
    int i1, i2;
    double w;
  };
  const Case cases[] = {
      {0.25 * deg, kTwoPi, 96, 1, 1.625 / 3.75},   // west of the first centre, across 0
      {359.0 * deg, kTwoPi, 96, 1, 2.875 / 3.75},  // east of the last centre
      {-1.0 * deg, kTwoPi, 96, 1, 2.875 / 3.75},   // outside 0..2pi, brought back
      {361.0 * deg, kTwoPi, 96, 1, 0.875 / 3.75},
      {3.75 * deg, kTwoPi, 1, 2, 0.5},             // between two centres
      {5.625 * deg, kTwoPi, 1, 2, 0.0},            // on a centre: the upper one
      {0.25 * deg, 0.0, 1, 2, 1.0},                // below a plain axis: the first value
      {359.0 * deg, 0.0, 95, 96, 0.0},             // above: the last value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x / deg);
    const Bracket b = vlocat(c.x, std::span<const double>(lon.data(), 96), c.period);
    EXPECT_EQ(b.i1, c.i1);
    EXPECT_EQ(b.i2, c.i2);
    EXPECT_NEAR(b.w, c.w, 1e-12);
  }
  // The first entry itself.
  const Bracket first = vlocat(lon[0], std::span<const double>(lon.data(), 96), 0.0);
  EXPECT_EQ(first.i1, 1);
  EXPECT_EQ(first.i2, 2);
  EXPECT_EQ(first.w, 1.0);
  // A one-entry table.
  const double one = 0.3;
  for (double x : {0.3, 0.1, 0.5}) {
    for (double period : {0.0, kTwoPi}) {
      const Bracket b = vlocat(x, std::span<const double>(&one, 1), period);
      EXPECT_EQ(b.i1, 1);
      EXPECT_EQ(b.i2, 1);
      EXPECT_EQ(b.w, 1.0);
    }
  }
}

// Sum of the overlay fractions of every coarse cell, and the entry counts seen.
void check_fractions(const OverlayMap& m, std::set<int>& counts) {
  const int nc = m.nlong() * m.nlatg();
  for (int c = 1; c <= nc; ++c) {
    double s = 0.0;
    ASSERT_LE(m.entries(c), m.NOVL());
    for (int k = 1; k <= m.NOVL(); ++k) s += m.FOVL(c, k);
    EXPECT_NEAR(s, 1.0, 1e-12) << "cell " << c;
    counts.insert(m.entries(c));
  }
}

void check_areas(const OverlayMap& m) {
  double sg = 0.0, sl = 0.0;
  for (int c = 1; c <= m.nlong() * m.nlatg(); ++c) sg += m.AREAG(c);
  for (int c = 1; c <= m.nlonl() * m.nlatl(); ++c) sl += m.AREAL(c);
  EXPECT_NEAR(sg, 1.0, 1e-12);
  EXPECT_NEAR(sl, 1.0, 1e-12);
}

TEST(SetMap, IdenticalPairMapsEachCellOntoItself) {
  auto m = std::make_unique<OverlayMap>();
  m->setmap(96, 48, 96, 48, 0);
  EXPECT_EQ(m->NOVL(), 9);
  for (int j = 1; j <= 48; ++j) {
    EXPECT_EQ(m->ALAT(j), m->ALATG(j));
    EXPECT_EQ(m->BLAT(j), m->BLATG(j));
  }
  for (int c = 1; c <= 96 * 48; ++c) {
    ASSERT_EQ(m->entries(c), 1);
    EXPECT_EQ(m->IOVL(c, 1), c);
    EXPECT_EQ(m->FOVL(c, 1), 1.0);
    EXPECT_EQ(m->IOVL(c, 2), 1);  // slots beyond the entries
    EXPECT_EQ(m->FOVL(c, 9), 0.0);
    double on_self = 0.0;
    for (int k = 1; k <= 4; ++k) {
      if (m->IJG(c, k) == c) on_self += m->WG(c, k);
    }
    EXPECT_EQ(on_self, 1.0) << c;
  }
  check_areas(*m);
}

TEST(SetMap, OverlayCountsOfTheUsualPairs) {
  struct Case {
    int nlong, nlatg, nlonl, nlatl, novl;
    std::set<int> counts;
  };
  const Case cases[] = {
      {96, 48, 192, 96, 16, {4, 6}},
      {48, 40, 96, 48, 12, {4, 6}},
  };
  auto m = std::make_unique<OverlayMap>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nlonl);
    m->setmap(c.nlong, c.nlatg, c.nlonl, c.nlatl, 0);
    EXPECT_EQ(m->NOVL(), c.novl);
    std::set<int> counts;
    check_fractions(*m, counts);
    EXPECT_EQ(counts, c.counts);
    check_areas(*m);
  }
}

TEST(SetMap, EntriesOrderedByRowThenColumn) {
  auto m = std::make_unique<OverlayMap>();
  m->setmap(96, 48, 192, 96, 0);
  // Coarse cell (1, 1): fine columns 1 and 2 of the first rows.
  ASSERT_GE(m->entries(1), 4);
  EXPECT_EQ(m->IOVL(1, 1), 1);
  EXPECT_EQ(m->IOVL(1, 2), 2);
  EXPECT_EQ(m->IOVL(1, 3), 193);
  EXPECT_EQ(m->IOVL(1, 4), 194);
}

TEST(SetMap, FirstColumnOnLongitudeZeroMirrorsItsWesternHalf) {
  auto m = std::make_unique<OverlayMap>();
  m->setmap(96, 48, 96, 48, 1);
  ASSERT_EQ(m->entries(1), 2);
  EXPECT_EQ(m->IOVL(1, 1), 1);
  EXPECT_EQ(m->IOVL(1, 2), 96);
  EXPECT_NEAR(m->FOVL(1, 1), 0.5, 1e-14);
  EXPECT_NEAR(m->FOVL(1, 2), 0.5, 1e-14);
  ASSERT_EQ(m->entries(2), 2);
  EXPECT_EQ(m->IOVL(2, 1), 1);
  EXPECT_EQ(m->IOVL(2, 2), 2);
  EXPECT_NEAR(m->FOVL(2, 1), 0.5, 1e-14);
  EXPECT_NEAR(m->FOVL(2, 2), 0.5, 1e-14);
  // Same row further north.
  EXPECT_EQ(m->IOVL(1 + 96 * 10, 2), 96 + 96 * 10);
  std::set<int> counts;
  check_fractions(*m, counts);
  check_areas(*m);
  EXPECT_NEAR(m->AREAG(1), m->AREAG(2), 1e-15);
}

TEST(SetMap, SameSizesWithAnotherFlagChangeNothing) {
  auto m = std::make_unique<OverlayMap>();
  m->setmap(96, 48, 96, 48, 0);
  m->setmap(96, 48, 96, 48, 1);
  EXPECT_EQ(m->entries(1), 1);
  EXPECT_EQ(m->FOVL(1, 1), 1.0);
}

TEST(SetMap, FinePointsOutsideTheCoarseRowsTakeTheEndRow) {
  auto m = std::make_unique<OverlayMap>();
  m->setmap(96, 48, 192, 96, 0);
  // Fine row 1 lies south of the first coarse latitude: Q = 1 on coarse row 1.
  EXPECT_EQ(m->IJG(1, 1), 96);  // fine column 1 sits west of coarse centre 1: across longitude 0
  EXPECT_EQ(m->IJG(1, 2), 1);
  EXPECT_EQ(m->IJG(1, 3), 96 + 96);
  EXPECT_EQ(m->WG(1, 3), 0.0);
  EXPECT_EQ(m->WG(1, 4), 0.0);
  EXPECT_NEAR(m->WG(1, 1) + m->WG(1, 2), 1.0, 1e-15);
}

TEST(SetMap, LatitudeCount73HasPolarRows) {
  auto m = std::make_unique<OverlayMap>();
  m->setmap(96, 48, 144, 73, 0);
  EXPECT_EQ(m->ALAT(1), -kHalfPi);
  std::set<int> counts;
  check_fractions(*m, counts);
  check_areas(*m);
}

TEST(SetMap, HalfDegreeGridAgainstStandardGridDoesNotOverflow) {
  auto m = std::make_unique<OverlayMap>();
  m->setmap(96, 48, 720, 360, 0);
  // The polar rows need 88 entries, beyond the usual (7 + 2) * (7 + 2).
  EXPECT_EQ(m->NOVL(), 88);
  int most = 0;
  for (int c = 1; c <= 96 * 48; ++c) most = std::max(most, m->entries(c));
  EXPECT_EQ(most, 88);
  EXPECT_EQ(m->entries(1), 88);
  std::set<int> counts;
  check_fractions(*m, counts);
  check_areas(*m);
  m->setmap(96, 48, 360, 180, 0);
  EXPECT_EQ(m->NOVL(), 30);
  check_fractions(*m, counts);
}

TEST(SetMap, AreaWeightsSumToOneForManyPairs) {
  auto m = std::make_unique<OverlayMap>();
  const int pairs[][4] = {{96, 48, 128, 64}, {64, 40, 96, 48}, {96, 48, 97, 47},
                          {180, 90, 720, 360}, {2, 2, 96, 48}, {1, 1, 5, 3}};
  for (const auto& p : pairs) {
    for (int flag : {0, 1}) {
      SCOPED_TRACE(testing::Message() << p[0] << "x" << p[1] << " " << p[2] << "x" << p[3] << " " << flag);
      m->setmap(1, 1, 1, 1, 0);  // force a rebuild with the new flag
      m->setmap(p[0], p[1], p[2], p[3], flag);
      check_areas(*m);
      std::set<int> counts;
      check_fractions(*m, counts);
    }
  }
}

TEST(SetMap, ListThatCannotHoldItsEntriesEndsTheRun) {
  // Room for 4608 * 8 entries: fewer than the 9 of some cells of this pair.
  auto m = std::make_unique<OverlayMap>(4608 * 8);
  try {
    m->setmap(96, 48, 192, 96, 0);
    m->setmap(96, 48, 288, 144, 0);
    FAIL() << "no overflow";
  } catch (const Fatal& f) {
    ASSERT_EQ(f.lines.size(), 5u);
    EXPECT_EQ(f.lines[0], "");
    EXPECT_EQ(f.lines[1], " *** Fatal error ***");
    EXPECT_EQ(f.lines[2], "");
    EXPECT_EQ(f.lines[3], " number of srf overlays for ccm surface grid box   1   1 exceeds limit   8 (setmap).");
    EXPECT_EQ(f.lines[4], "");
  }
  // The failed pair is not taken as built.
  m->setmap(96, 48, 192, 96, 0);
  EXPECT_EQ(m->NOVL(), 16);
}

TEST(SetMap, SizesBeyondTheCapacitiesEndTheRun) {
  auto m = std::make_unique<OverlayMap>();
  const int bad[][4] = {{0, 48, 96, 48}, {96, 48, 0, 10}, {181, 48, 720, 360},
                        {96, 91, 720, 360}, {96, 48, 721, 360}, {96, 48, 720, 361}};
  for (const auto& b : bad) {
    EXPECT_THROW(m->setmap(b[0], b[1], b[2], b[3], 0), Fatal);
  }
  try {
    m->setmap(96, 48, 800, 400, 0);
  } catch (const Fatal& f) {
    EXPECT_EQ(f.lines[3], " grid pair  96  48 against 800 400 outside the limits 180  90 and 720 360 (setmap).");
  }
}

}  // namespace
}  // namespace vantor
