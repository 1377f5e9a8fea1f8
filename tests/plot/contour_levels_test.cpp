// Tests of contour levels, the cint= command, and the colour maps behind the bands.
#include "plot/contour_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plot/colour_map.h"
#include "plot/contour_commands.h"

namespace vantor::plot {
namespace {

// nice_interval rounds up to 1, 2, 2.5, 5 or 10 times a power of ten: 1.2 gives 2, 2.1 gives 2.5,
// 420 gives 500 and 0.031 gives 0.05; a value already on that ladder stays.
TEST(NiceInterval, Table) {
  const std::pair<double, double> cases[] = {{0.7, 1.0},   {1.0, 1.0}, {1.2, 2.0},    {2.1, 2.5},  {3.0, 5.0},
                                             {5.0, 5.0},   {6.0, 10.0}, {0.031, 0.05}, {420, 500}, {2.5e-7, 2.5e-7}};
  for (const auto& [raw, nice] : cases) EXPECT_DOUBLE_EQ(nice_interval(raw), nice) << raw;
}

TEST(ContourLevels, SequentialLevelsEncloseTheValues) {
  struct Case {
    double lo, hi, interval, first, last;
    int nbands;
  };
  // In these cases the interval is the range over ten made nice, and the edges are its multiples
  // at or outside the values: -3.2 .. 27.8 has range 31, 3.1 becomes 5, and edges -5 to 30 give 7
  // bands.
  const Case cases[] = {
      {-40.0, 30.0, 10.0, -40.0, 30.0, 7},  // range 70: interval 10
      {-3.2, 27.8, 5.0, -5.0, 30.0, 7},
      {0.0, 1.0, 0.1, 0.0, 1.0, 10},
      {101.3, 101.7, 0.05, 101.3, 101.7, 8},
      {5.0, 5.0, 0.5, 5.0, 5.5, 1},  // a constant field: one band
      {0.0, 0.0, 1.0, 0.0, 1.0, 1},
  };
  for (const Case& c : cases) {
    ContourLevels lv;
    std::string warning;
    // A cint of 0.0 leaves the interval for choose_levels to pick.
    choose_levels(c.lo, c.hi, false, 0.0, lv, warning);
    EXPECT_TRUE(warning.empty());
    EXPECT_DOUBLE_EQ(lv.interval, c.interval) << c.lo << ".." << c.hi;
    EXPECT_EQ(lv.nbands, c.nbands) << c.lo << ".." << c.hi;
    EXPECT_NEAR(lv.edges[0], c.first, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(lv.edges[static_cast<std::size_t>(lv.nbands)], c.last, 1e-9) << c.lo << ".." << c.hi;
    // Within rounding of a level a value counts as on it.
    EXPECT_LE(lv.edges[0], c.lo + 1e-9 * std::fabs(c.lo));
    EXPECT_GE(lv.edges[static_cast<std::size_t>(lv.nbands)], c.hi - 1e-9 * std::fabs(c.hi));
  }
}

TEST(ContourLevels, BandOfAValue) {
  ContourLevels lv;
  std::string warning;
  // Bands are half-open, each holding its lower edge: 2.0 lies in band 1, not 0. Values below the
  // first edge fall in band 0, and values at or above the top edge in the last band, 4.
  choose_levels(0.0, 10.0, false, 2.0, lv, warning);  // edges 0 2 4 6 8 10
  ASSERT_EQ(lv.nbands, 5);
  EXPECT_EQ(lv.band_of(-1.0), 0);
  EXPECT_EQ(lv.band_of(0.0), 0);
  EXPECT_EQ(lv.band_of(1.99), 0);
  EXPECT_EQ(lv.band_of(2.0), 1);
  EXPECT_EQ(lv.band_of(9.0), 4);
  EXPECT_EQ(lv.band_of(10.0), 4);
  EXPECT_EQ(lv.band_of(11.0), 4);
}

TEST(ContourLevels, DivergingLevelsAreSymmetricWithAWhiteBandOverZero) {
  ContourLevels lv;
  std::string warning;
  choose_levels(-1.3, 2.2, true, 0.0, lv, warning);
  // max |v| = 2.2: interval nice(2 * 2.2 / 10) = 0.5, K = 5: edges -2.5 .. -0.5, 0.5 .. 2.5.
  ASSERT_EQ(lv.nbands, 9);
  EXPECT_DOUBLE_EQ(lv.interval, 0.5);
  EXPECT_DOUBLE_EQ(lv.edges[0], -2.5);
  EXPECT_DOUBLE_EQ(lv.edges[4], -0.5);
  EXPECT_DOUBLE_EQ(lv.edges[5], 0.5);
  EXPECT_DOUBLE_EQ(lv.edges[9], 2.5);
  // Band 4 is the middle band from -0.5 to 0.5, so zero and anything within one interval's half of
  // it falls there.
  EXPECT_EQ(lv.band_of(0.0), 4);
  EXPECT_EQ(lv.band_of(-0.49), 4);
  EXPECT_EQ(lv.band_of(0.49), 4);
  const Rgb& centre = lv.colour_of(0.0);
  EXPECT_GT(lightness(centre), 95.0) << "zero shows near white";
  // Equal distances from zero are equally light, of opposite hue.
  const Rgb& neg = lv.colour_of(-1.7), &pos = lv.colour_of(1.7);
  EXPECT_NEAR(lightness(neg), lightness(pos), 4.0);
  // Negative values take a blue-leaning colour and positive ones a red-leaning colour.
  EXPECT_GT(neg.b, neg.r);
  EXPECT_GT(pos.r, pos.b);
}

TEST(ContourLevels, AllZeroDifferenceIsOneWhiteBand) {
  ContourLevels lv;
  std::string warning;
  choose_levels(0.0, 0.0, true, 0.0, lv, warning);
  ASSERT_EQ(lv.nbands, 1);
  EXPECT_GT(lightness(lv.colour_of(0.0)), 95.0);
}

TEST(ContourLevels, CintIsHonoured) {
  ContourLevels lv;
  std::string warning;
  choose_levels(-3.0, 17.0, false, 4.0, lv, warning);
  EXPECT_TRUE(warning.empty());
  EXPECT_DOUBLE_EQ(lv.interval, 4.0);
  EXPECT_DOUBLE_EQ(lv.edges[0], -4.0);
  EXPECT_DOUBLE_EQ(lv.edges[static_cast<std::size_t>(lv.nbands)], 20.0);
  // Diverging with cint 4 puts edges at plus and minus 4, 8, .. 20 (17 / 4 rounded up gives 5 per
  // side): 10 edges, so 9 bands with the middle one from -4 to 4.
  choose_levels(-3.0, 17.0, true, 4.0, lv, warning);
  EXPECT_DOUBLE_EQ(lv.edges[0], -20.0);
  EXPECT_EQ(lv.nbands, 9);
}

TEST(ContourLevels, TooFineACintFallsBackWithAWarning) {
  ContourLevels lv;
  std::string warning;
  // At 0.1 a range of 1000 would need 10000 bands; the automatic interval, 1000 / 10 = 100, is
  // used instead.
  choose_levels(0.0, 1000.0, false, 0.1, lv, warning);
  EXPECT_NE(warning.find("cint=0.1 would give more than 64"), std::string::npos) << warning;
  EXPECT_DOUBLE_EQ(lv.interval, 100.0);
}

TEST(ContourLevels, NoValuesNoBands) {
  ContourLevels lv;
  std::string warning;
  choose_levels(std::nan(""), std::nan(""), false, 0.0, lv, warning);
  EXPECT_EQ(lv.nbands, 0);
}

TEST(ContourLevels, ExtremeRangesStayWithinTheBandLimit) {
  ContourLevels lv;
  std::string warning;
  // The first range's width overflows a double, the second is tiny and the third spans nearly all
  // doubles; both kinds of level must stay within 1 .. kMaxBands.
  for (const auto& [lo, hi] : {std::pair{-1.0e308, 1.0e308}, std::pair{1.0e-300, 2.0e-300}, std::pair{-5e307, 1.7e308}}) {
    choose_levels(lo, hi, false, 0.0, lv, warning);
    EXPECT_GE(lv.nbands, 1);
    EXPECT_LE(lv.nbands, kMaxBands);
    choose_levels(lo, hi, true, 0.0, lv, warning);
    EXPECT_GE(lv.nbands, 1);
    EXPECT_LE(lv.nbands, kMaxBands);
  }
}

TEST(LevelLabel, Table) {
  EXPECT_EQ(level_label(-15.0, 0), "-15");
  EXPECT_EQ(level_label(2.5, 1), "2.5");
  // Negative zero, and a negative value that rounds to zero, print without a minus sign.
  EXPECT_EQ(level_label(-0.0, 1), "0.0");
  EXPECT_EQ(level_label(-1.0e-17, 2), "0.00");
  EXPECT_EQ(level_label(0.25, decimals_of(0.25)), "0.25");
  EXPECT_EQ(level_label(1.0e12, 0), "1e+12");  // too long for the fixed form
}

TEST(ContourCommands, OnlyCintIsRead) {
  struct Case {
    const char* l1;
    const char* l3;
    double cint;
    bool warns;
  };
  // cint= is read from the first and third lines passed, in any case, with blanks or commas around
  // it. A later value wins; a non-positive or unreadable one warns and leaves cint at 0; a Fortran
  // D exponent is accepted, 1D1 being 10.
  const Case cases[] = {
      {"cint=5", "", 5.0, false},
      {"CINT=2.5", "", 2.5, false},
      {"cmin=0 cint= 0.2, cmax=3", "", 0.2, false},
      {"cint=1", "cint=3  iworld=101", 3.0, false},  // the last one counts
      {"xcint=4", "", 0.0, false},                   // part of another word
      {"cint=0", "", 0.0, true},
      {"cint=-2", "", 0.0, true},
      {"cint=abc", "", 0.0, true},
      {"cint=1D1", "", 10.0, false},
      {"", "iworld=102", 0.0, false},
  };
  for (const Case& c : cases) {
    ContourCommands cmd;
    std::string warning;
    read_contour_commands(c.l1, "", c.l3, cmd, warning);
    EXPECT_DOUBLE_EQ(cmd.cint, c.cint) << c.l1 << " / " << c.l3;
    EXPECT_EQ(!warning.empty(), c.warns) << c.l1 << ": " << warning;
  }
}

TEST(ColourMap, SequentialLightnessRisesSteadily) {
  double prev = -1.0;
  for (int k = 0; k <= 100; ++k) {
    // Each of the 101 samples from 0 to 1 must be strictly lighter than the one before.
    const double l = lightness(sequential_colour(k / 100.0));
    EXPECT_GT(l, prev) << "t = " << k / 100.0;
    prev = l;
  }
  EXPECT_LT(lightness(sequential_colour(0.0)), 25.0);
  EXPECT_GT(lightness(sequential_colour(1.0)), 85.0);
}

TEST(ColourMap, DivergingIsLightestInTheMiddleAndSymmetric) {
  for (int k = 0; k < 50; ++k) {
    const double t = k / 100.0;
    // Only the first half is walked: lightness must not fall towards the middle, and each point
    // must be within 6 of its mirror at 1 - t.
    EXPECT_LT(lightness(diverging_colour(t)), lightness(diverging_colour(t + 0.01)) + 1e-9) << t;
    EXPECT_NEAR(lightness(diverging_colour(t)), lightness(diverging_colour(1.0 - t)), 6.0) << t;
  }
  const Rgb c = diverging_colour(0.5);
  EXPECT_GT(lightness(c), 95.0);
  // Outside 0..1 the ends hold.
  EXPECT_NEAR(diverging_colour(-3.0).b, diverging_colour(0.0).b, 1e-12);
  EXPECT_NEAR(sequential_colour(7.0).g, sequential_colour(1.0).g, 1e-12);
}

}  // namespace
}  // namespace vantor::plot
