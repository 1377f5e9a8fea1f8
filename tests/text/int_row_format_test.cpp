// The one-pass row of fixed-width whole numbers writes what append_int writes.
#include "text/int_row_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "text/number_format.h"

namespace vantor {
namespace {

TEST(IntRowFormat, SameTextAsAppendInt) {
  // The values sit on both sides of each power of ten and include the int32 extremes. INT32_MIN
  // needs 11 characters, so widths 1 to 12 reach both overflowing and fitting fields.
  const std::vector<std::int32_t> v = {0,     1,     -1,     9,         -9,        10,      -10,     999,
                                       -999,  9999,  -9999,  10000,     -10000,    99999,   -99999,  100000,
                                       12345, -1234, 123456, INT32_MAX, INT32_MIN, 1000000, -1000000};
  for (int w = 1; w <= 12; ++w) {
    // Both strings start with "row:", so each call must append after the existing text, not
    // replace it.
    std::string want = "row:";
    for (auto x : v) append_int(want, x, w);
    std::string got = "row:";
    append_int_row(got, v.data(), static_cast<int>(v.size()), w);
    EXPECT_EQ(got, want) << "width " << w;
  }
}

TEST(IntRowFormat, EmptyRowAppendsNothing) {
  std::string s = "x";
  // A null row with count 0 must not be read.
  append_int_row(s, nullptr, 0, 5);
  EXPECT_EQ(s, "x");
}

}  // namespace
}  // namespace vantor
