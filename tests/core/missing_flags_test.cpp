#include "core/missing_flags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vantor {
namespace {

// A point is without a value by the flag its read declared, a failed read's
// flag, or a value that is not finite; never by the field's name.
TEST(MissingFlags, TheReadsFlagDecides) {
  struct Case {
    double flag;
    double v;
    bool missing;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {kCruFlag, -200.0, true},         {kCruFlag, 999.0, false},        {kPrecipiFlag, 999.0, true},
      {kPrecipiFlag, -200.0, false},    {kMissing, -200.0, false}, {kMissing, 999.0, false},
      {kCruFlag, kMissing, true}, {kPrecipiFlag, kMissing, true}, {kMissing, inf, true},
      {kCruFlag, -inf, true},           {kPrecipiFlag, nan, true},       {kCruFlag, -199.99999, false},
      {kMissing, 0.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MissingTest(c.flag)(c.v), c.missing) << c.flag << " " << c.v;
  }
  EXPECT_EQ(MissingTest().flag(), kMissing);
}

// carry_missing: a value made from a missing one is missing, in the flag of
// the field it lands in; points already missing keep what they hold.
TEST(MissingFlags, CarryMissingMarksWhereEitherSideHasNoValue) {
  std::vector<double> a = {1.0, 2.0, -200.0, 4.0, std::nan("")};
  const std::vector<double> b = {0.0, 999.0, 5.0, kMissing, 1.0};
  carry_missing(a.data(), MissingTest(kCruFlag), b.data(), MissingTest(kPrecipiFlag), 5);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], kCruFlag);
  EXPECT_EQ(a[2], kCruFlag);
  EXPECT_EQ(a[3], kCruFlag);
  EXPECT_TRUE(std::isnan(a[4]));
}

}  // namespace
}  // namespace vantor
