// Tests of the pattern statistics of a panel against the first panel of its page.
#include "stats/difference_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "text/fatal.h"
#include "text/fixed_text.h"

namespace vantor {
namespace {

constexpr int kLon = 4, kLat = 6;

std::vector<double> field(const std::function<double(int i, int j)>& f) {
  std::vector<double> v;
  for (int j = 1; j <= kLat; ++j)
    for (int i = 1; i <= kLon; ++i) v.push_back(f(i, j));
  return v;
}

TEST(Docorrel, Identities) {
  // A varies with longitude only, so its weighted mean is exactly 2.5 and its
  // weighted standard deviation sqrt(1.25) = 1.118.
  const auto a = field([](int i, int) { return double(i); });
  struct Case {
    const char* what;
    std::vector<double> a, b;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"B = A", a, a, "dmean=   0.000  rmsdf=   0.000  corr=   1.000"},
      {"B = A + 2", a, field([](int i, int) { return i + 2.0; }), "dmean=  -2.000  rmsdf=   0.000  corr=   1.000"},
      {"B = -A", a, field([](int i, int) { return -double(i); }), "dmean=   5.000  rmsdf=   2.236  corr=  -1.000"},
      {"constant A", field([](int, int) { return 3.0; }), a, "dmean=   0.500  rmsdf=   1.118  corr=   0.000"},
      {"constant B", a, field([](int, int) { return -1.0; }), "dmean=   3.500  rmsdf=   1.118  corr=   0.000"},
      {"too wide", field([](int i, int) { return 1.0e6 * i; }), field([](int, int) { return 0.0; }),
       "dmean=********  rmsdf=********  corr=   0.000"},
  };
  DifferenceStats ds;
  for (const Case& c : cases) {
    FixedText<100> sub2(std::string(100, 'x'));
    ds.docorrel(c.a, c.b, kLon, kLat, sub2);
    EXPECT_EQ(sub2.content(), c.line) << c.what;
    EXPECT_EQ(std::string(c.line).size(), 45u);
    EXPECT_TRUE(is_blank(sub2.view().substr(45))) << c.what;
  }
}

TEST(Docorrel, LatitudeWeightsEnterTheStatistics) {
  // A pattern that differs only in the polar rows correlates better than
  // one that differs only in the equatorial rows.
  const auto a = field([](int i, int j) { return double(i * j); });
  auto polar = a, equatorial = a;
  for (int i = 0; i < kLon; ++i) {
    polar[static_cast<std::size_t>(i)] += 5.0 * (i % 2);
    equatorial[static_cast<std::size_t>(i + 2 * kLon)] += 5.0 * (i % 2);
  }
  DifferenceStats ds;
  const std::string lp = ds.docorrel_line(a, polar, kLon, kLat);
  const std::string le = ds.docorrel_line(a, equatorial, kLon, kLat);
  EXPECT_LT(std::atof(le.substr(37).c_str()), std::atof(lp.substr(37).c_str())) << lp << "\n" << le;
  EXPECT_GT(std::atof(le.substr(22, 8).c_str()), std::atof(lp.substr(22, 8).c_str())) << lp << "\n" << le;
  // DAREA holds the point weights of the rows, symmetric about the equator.
  EXPECT_DOUBLE_EQ(ds.DAREA[0], ds.DAREA[kLat - 1]);
  EXPECT_NEAR(ds.DAREA[2], std::cos(-3.14159265358979 / 12) * 3.14159265358979 / (2.0 * kLon * kLat), 1e-15);
}

TEST(Docorrel, RejectsMoreRowsThanTheWeightsHold) {
  std::vector<double> v(1001, 0.0);
  DifferenceStats ds;
  EXPECT_THROW(ds.docorrel_line(v, v, 1, 1001), Fatal);
  EXPECT_THROW(ds.docorrel_line(v, v, 2, 600), Fatal);
}

}  // namespace
}  // namespace vantor
