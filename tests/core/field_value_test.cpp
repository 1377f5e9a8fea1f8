// What a read returns counts its points without a value: those holding its
// flag or the failed-read mark, and values that are not finite; only the
// points of its grid.
#include "core/field_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantor {
namespace {

TEST(FieldValue, CountsThePointsOfItsGridWithoutAValue) {
  FieldValue v;
  v.nlon = 2;
  v.nlat = 3;
  v.flag = -200.0;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  v.field = {1.0, -200.0, kMissing, nan, -inf, 0.0, -200.0 /* beyond the grid */};
  EXPECT_EQ(v.points(), 6);
  EXPECT_EQ(v.missing(), 4);
  v.flag = kMissing;  // -200 is then a value
  EXPECT_EQ(v.missing(), 3);
  v.field.resize(3);  // fewer values than points: only those held count
  EXPECT_EQ(v.missing(), 1);
}

}  // namespace
}  // namespace vantor
