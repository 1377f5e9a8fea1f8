// Student's t thresholds and the significance map of two ensembles.
#include "panel/significance_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vantor {
namespace {

TEST(SignificanceTest, ThresholdsOnlyForTabledDegreesOfFreedom) {
  TThresholds t{};
  ASSERT_TRUE(t_thresholds(8, t));
  EXPECT_EQ(t.p10, 1.86);
  EXPECT_EQ(t.p5, 2.306);
  EXPECT_EQ(t.p2, 2.896);
  ASSERT_TRUE(t_thresholds(14, t));
  EXPECT_EQ(t.p5, 2.145);
  ASSERT_TRUE(t_thresholds(18, t));
  EXPECT_EQ(t.p2, 2.552);
  for (int ndof : {-2, 0, 2, 6, 10, 16, 20}) EXPECT_FALSE(t_thresholds(ndof, t)) << ndof;
}

// Five members each (ndof 8). With both spreads s, se = sqrt(10 s^2 / 8 * 2 / 5) = s / sqrt(2), so a
// spread of sqrt(2) makes t = |d|.
TEST(SignificanceTest, MapByLevel) {
  TThresholds t{};
  ASSERT_TRUE(t_thresholds(8, t));
  // Points: t of 3.0 (2 % level), 2.5 (5 %), 2.0 (10 %), 1.0 (none), zero spread
  // with a difference (t = 1000), zero spread and no difference (t = 0), a negative difference with t = 3.
  const double s = std::sqrt(2.0);
  const std::vector<double> sd_a{s, s, s, s, 0.0, 0.0, s};
  const std::vector<double> sd_b = sd_a;
  const std::vector<double> mean_a{0.0, 0.0, 0.0, 0.0, 1.0, 4.0, 1.0};
  const std::vector<double> mean_b{3.0, 2.5, 2.0, 1.0, 0.5, 4.0, -2.0};
  const int n = 7;
  struct Case {
    int level;
    std::vector<double> expect;
  };
  const Case cases[] = {
      {0, {3.0, 2.5, 2.0, 1.0, -0.5, 0.0, -3.0}}, {2, {3.0, 0.0, 0.0, 0.0, -0.5, 0.0, -3.0}},
      {5, {3.0, 2.5, 0.0, 0.0, -0.5, 0.0, -3.0}}, {10, {3.0, 2.5, 2.0, 0.0, -0.5, 0.0, -3.0}},
      {3, {2.5, 2.5, 7.5, 55.0, 2.5, 55.0, 2.5}}, {1, {2.5, 2.5, 7.5, 55.0, 2.5, 55.0, 2.5}},
  };
  for (const auto& c : cases) {
    std::vector<double> out(n, -1.0);
    significance_map({sd_a.data(), sd_b.data(), mean_a.data(), mean_b.data(), n, 5, 8}, t, c.level, out.data());
    for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(out[i], c.expect[i]) << "level " << c.level << " point " << i;
  }
}

TEST(SignificanceTest, UnequalSpreadsUseThePooledError) {
  // n = 10 (ndof 18): se = sqrt((10 a^2 + 10 b^2) / 18 * 2 / 10) = sqrt((a^2 + b^2) / 9).
  TThresholds t{};
  ASSERT_TRUE(t_thresholds(18, t));
  const double a = 3.0, b = 4.0;  // se = 5 / 3
  const double d_sig = 2.102 * 5.0 / 3.0, d_not = 2.100 * 5.0 / 3.0;
  const std::vector<double> sd_a{a, a}, sd_b{b, b}, mean_a{0.0, 0.0}, mean_b{d_sig, d_not};
  std::vector<double> out(2);
  significance_map({sd_a.data(), sd_b.data(), mean_a.data(), mean_b.data(), 2, 10, 18}, t, 5, out.data());
  EXPECT_DOUBLE_EQ(out[0], d_sig);
  EXPECT_EQ(out[1], 0.0);
}

}  // namespace
}  // namespace vantor
