// Integer scaling of panel fields and the blanking rules of the plot file.
#include "panel/plot_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "text/fixed_text.h"

namespace vantor {
namespace {

// One table row: the input field, the factor scale_to_integers must return and the integers it
// must write, with a label for failure messages.
struct ScaleCase {
  const char* what;
  std::vector<double> arr;
  double s;
  std::vector<std::int32_t> iarr;
};

TEST(PlotScaling, ScaleFactorAndIntegers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The expected factors are 999.4 over the largest finite magnitude, cut to the whole part in
  // these cases where that is at least 1: 999.4 / 3.7 = 270.1 gives 270, while 999.4 / 2000 =
  // 0.4997 stays as it is; a zero or wholly non-finite field gets 1.
  const ScaleCase cases[] = {
      {"zero field", {0.0, 0.0, 0.0}, 1.0, {0, 0, 0}},
      {"amax 0.5 gives 1998", {0.5, -0.25, 0.1}, 1998.0, {999, -500, 200}},
      {"amax 1000 gives 0.9994", {1000.0, -500.0, 1.0}, 0.9994, {999, -500, 1}},
      {"amax 3.7 truncates to 270", {3.7, 1.0, -3.7}, 270.0, {999, 270, -999}},
      {"amax 2000 is not truncated", {2000.0, 1.0, 0.0}, 999.4 / 2000.0, {999, 0, 0}},
      {"halves round away from zero", {2.0, 0.25, -0.25}, 499.0, {998, 125, -125}},
      {"a failed read's flag is left out and blank", {-1.0e20, 5.0, 300.0}, 3.0, {kPlotBlank, 15, 900}},
      {"an infinity is left out", {inf, 0.5, -0.25}, 1998.0, {kPlotBlank, 999, -500}},
      {"a NaN is left out", {nan, 2000.0, 1.0}, 999.4 / 2000.0, {kPlotBlank, 999, 0}},
      {"only non-finite points", {nan, -inf}, 1.0, {kPlotBlank, kPlotBlank}},
  };
  for (const auto& c : cases) {
    // Filled with 12345 so that any element the call leaves unwritten shows up as a mismatch.
    std::vector<std::int32_t> iarr(c.arr.size(), 12345);
    const double s = scale_to_integers(c.arr.data(), static_cast<int>(c.arr.size()), iarr.data());
    EXPECT_DOUBLE_EQ(s, c.s) << c.what;
    EXPECT_EQ(iarr, c.iarr) << c.what;
  }
  // A field's own flag: -200 takes no part in the scale and is blank, in a
  // field whose read declared it; elsewhere -200 is a value.
  const std::vector<double> obs = {-200.0, 25.0, -3.0};
  std::vector<std::int32_t> iarr(3);
  // With -200 declared missing the largest magnitude is 25: 999.4 / 25 = 39.98 truncates to 39, so
  // 25 becomes 975 and -3 becomes -117.
  EXPECT_DOUBLE_EQ(scale_to_integers(obs.data(), 3, iarr.data(), MissingTest(-200.0)), 39.0);
  EXPECT_EQ(iarr, (std::vector<std::int32_t>{kPlotBlank, 975, -117}));
  EXPECT_DOUBLE_EQ(scale_to_integers(obs.data(), 3, iarr.data()), 4.0);  // 999.4 / 200, truncated
  EXPECT_EQ(iarr, (std::vector<std::int32_t>{-800, 100, -12}));
}

TEST(PlotScaling, BlankingByName) {
  // Points: ocean value, land value, ocean zero, land code 2.
  const std::vector<double> arr{1.0, 2.0, 0.0, 3.0};
  // Code 0 marks the ocean points and codes 1 and 2 the land points, as the expected blanking in
  // the table below shows.
  LandMask imap{};
  imap[0] = 0;
  imap[1] = 1;
  imap[2] = 0;
  imap[3] = 2;
  const std::int32_t B = kPlotBlank;
  struct Case {
    const char* name;
    std::vector<std::int32_t> expect;
    double s;
  };
  // WET-prefixed names, RUNOFT, PHIS and TRAVAP blank the ocean points; ICEF, TSO and CURLTAU
  // blank codes 1 and 2; TOCNDIF also blanks the zero-valued ocean point; LMASK and ORO keep the
  // integers but scale s by 0.999. RUNOFTX is left alone, so RUNOFT is matched as a whole name.
  const Case cases[] = {
      {"TS", {10, 20, 0, 30}, 10.0},          {"LMASK", {10, 20, 0, 30}, 10.0 * 0.999},
      {"ORO", {10, 20, 0, 30}, 10.0 * 0.999}, {"WETA3", {B, 20, B, 30}, 10.0},
      {"WET", {B, 20, B, 30}, 10.0},          {"WICEX", {B, 20, B, 30}, 10.0},
      {"RUNOFT", {B, 20, B, 30}, 10.0},       {"PHIS", {B, 20, B, 30}, 10.0},
      {"TRAVAP", {B, 20, B, 30}, 10.0},       {"RUNOFTX", {10, 20, 0, 30}, 10.0},
      {"ICEF", {10, B, 0, B}, 10.0},          {"TSO", {10, B, 0, B}, 10.0},
      {"CURLTAU", {10, B, 0, B}, 10.0},       {"TOCNDIF", {10, B, B, B}, 10.0},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> iarr{10, 20, 0, 30};
    double s = 10.0;
    blank_by_name(Name8(c.name).view(), arr.data(), imap, 4, iarr.data(), s);
    EXPECT_EQ(iarr, c.expect) << c.name;
    EXPECT_DOUBLE_EQ(s, c.s) << c.name;
  }
}

TEST(PlotScaling, LandMaskOfZerosAndOnes) {
  const std::vector<double> arr{0.0, 1.0, 1.0, 0.0};
  std::vector<std::int32_t> iarr(4);
  LandMask imap{};
  double s = scale_to_integers(arr.data(), 4, iarr.data());
  blank_by_name("LMASK   ", arr.data(), imap, 4, iarr.data(), s);
  EXPECT_EQ(iarr, (std::vector<std::int32_t>{0, 999, 999, 0}));
  // The all-zero mask does not matter to LMASK: amax 1 gives s = 999, and LMASK's factor 0.999
  // turns it into 998.001 while the integers stay.
  EXPECT_DOUBLE_EQ(s, 998.001);
}

}  // namespace
}  // namespace vantor
