// Fixed-width number fields, rounding and fixed-column input fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "text/fixed_columns.h"
#include "text/number_format.h"

namespace vantor {
namespace {

TEST(Format, IntegersRightAlignedWithAsterisksOnOverflow) {
  EXPECT_EQ(fmt_int(3, 4), "   3");
  EXPECT_EQ(fmt_int(-12, 3), "-12");
  EXPECT_EQ(fmt_int(-123, 3), "***");
  EXPECT_EQ(fmt_int(100000, 4), "****");
  EXPECT_EQ(fmt_int(0, 1), "0");
}

TEST(Format, FixedPointRoundsAsPrintf) {
  struct Case {
    double v;
    int w, d;
    const char* want;
  } cases[] = {
      {10.0, 12, 5, "    10.00000"},
      {0.125, 6, 2, "  0.12"},    // exact half: to the even digit
      {-0.125, 6, 2, " -0.12"},
      {0.375, 6, 2, "  0.38"},
      {2.5, 3, 0, "  2"},
      {3.5, 3, 0, "  4"},
      {0.5, 4, 0, "   0"},
      {-0.5, 4, 0, "  -0"},       // rounds to zero and keeps its sign
      {-2.5, 4, 0, "  -2"},
      {30.25, 6, 1, "  30.2"},    // a "day:" label of day 30.25
      {30.75, 6, 1, "  30.8"},
      {30.35, 6, 1, "  30.4"},    // the double lies above the half
      {1.005, 6, 2, "  1.00"},    // 1.005 is below the half in binary
      {-0.001, 6, 2, " -0.00"},
      {-0.0, 6, 2, "  0.00"},     // a zero has no sign
      {1e-300, 8, 3, "   0.000"},
      {12345.678, 6, 2, "******"},
      {-99.95, 5, 1, "*****"},    // -99.95 lies below the half: -100.0 overflows
      {999.995, 7, 2, "1000.00"},
      {1e300, 10, 1, "**********"},
      {std::numeric_limits<double>::quiet_NaN(), 5, 1, "  NaN"},
      {-std::numeric_limits<double>::infinity(), 10, 1, " -Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_fixed(c.v, c.w, c.d), c.want) << c.v << " d=" << c.d;
  std::string line = "day:";
  append_fixed(line, 30.25, 6, 1);
  EXPECT_EQ(line, "day:  30.2");
}

TEST(Format, ZeroLedExponentForm) {
  struct Case {
    double v;
    int w, d;
    const char* want;
  } cases[] = {
      {999.0, 15, 8, " 0.99900000E+03"},
      {1.0, 15, 8, " 0.10000000E+01"},
      {0.0, 15, 8, " 0.00000000E+00"},
      {-1.0e20, 15, 8, "-0.10000000E+21"},
      {998.001, 15, 8, " 0.99800100E+03"},
      {0.4997, 15, 8, " 0.49970000E+00"},
      {-2.5, 13, 5, " -0.25000E+01"},
      {0.125, 13, 2, "     0.12E+00"},  // exact half: to the even digit
      {0.375, 13, 2, "     0.38E+00"},
      {2.5, 13, 1, "      0.2E+01"},
      {-9.5, 13, 1, "     -0.1E+02"},  // the carry moves the exponent
      {30.25, 13, 3, "    0.302E+02"},
      {4.9406564584124654e-324, 13, 5, "  0.49407-323"},
      {9.99999, 13, 5, "  0.10000E+02"},
      {1.5e-120, 13, 5, "  0.15000-119"},
      {-9999.0, 13, 5, " -0.99990E+04"},
      {123.0, 8, 5, "********"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_exp0(c.v, c.w, c.d), c.want) << c.v;
}

TEST(Format, FreeFormatIsShortestExactText) {
  EXPECT_EQ(fmt_free(0.1), "0.1");
  EXPECT_EQ(fmt_free(3.0), "3.0");
  EXPECT_EQ(fmt_free(-1e20), "-1e+20");
  EXPECT_EQ(fmt_free(42), "42");
  FreeLine l;
  l << "zmin=" << 1.5 << 7;
  EXPECT_EQ(l.str(), " zmin= 1.5 7");
}

TEST(Format, RoundHalfAway) {
  EXPECT_EQ(round_half_away(2.5), 3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  EXPECT_EQ(round_half_away(2.4999), 2);
  EXPECT_EQ(round_half_away(-0.4), 0);
}

TEST(Columns, IntegerFields) {
  struct Case {
    const char* text;
    bool ok;
    int want;
  } cases[] = {
      {"  1", true, 1}, {"   ", true, 0}, {"", true, 0}, {" -1", true, -1}, {"1 2", true, 12},
      {"- 5", true, -5}, {"+7 ", true, 7}, {" x1", false, 0}, {"1.0", false, 0}, {" - ", false, 0},
      {"1-", false, 0}, {"99999999999", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t v = -77;
    EXPECT_EQ(parse_int_field(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.want) << c.text;
    }
  }
  EXPECT_EQ(columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(columns("abc", 2, 9), "bc");
  EXPECT_EQ(columns("abc", 5, 9), "");
}

TEST(Columns, RealFieldsWithImpliedDecimals) {
  struct Case {
    const char* text;
    int d;
    bool ok;
    double want;
  } cases[] = {
      {"    12.5  ", 3, true, 12.5}, {"     12345", 3, true, 12.345}, {"      -250", 3, true, -0.25},
      {"          ", 3, true, 0.0},  {"  1.5E+02 ", 3, true, 150.0},  {"  0.25D-1 ", 3, true, 0.025},
      {"   15+2   ", 3, true, 1.5}, {"  abc     ", 3, false, 0.0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(parse_real_field(c.text, c.d, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// The reference for both forms is the C library's printf, which rounds the
// double's exact value with exact halves to even.
std::uint64_t xorshift(std::uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// Values where rounding is hard: exact halves at several decimals, values just
// beside them, the extremes of the double range and fields that overflow.
const double kHardValues[] = {
    30.25, -30.25, 0.125, -0.125, 2.5, -2.5, 0.5, -0.5, 1.5, 0.045, 1.005, 999.995, 99.95, -99.95,
    0.0625, 1234.5625, 9.5, 0.95, 1e-300, -1e-300, 4.9406564584124654e-324, 2.2250738585072014e-308,
    1e300, -1e300, 1.7976931348623157e308, 9007199254740993.0, 1e15 + 0.5, 4503599627370495.5,
    0.1, 0.3, 2.0 / 3.0, 0.0, -0.0, 123456789.0, 1e21, 5e-5, 5e-6, 0.0005, 0.00015,
};

// printf %<w>.<d>f with asterisks when the text is wider than the field; a
// zero is written without a sign.
std::string printf_fixed(double v, int w, int d) {
  static char buf[2000];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v == 0.0 ? 0.0 : v);
  const std::string s(buf);
  return static_cast<int>(s.size()) > w ? std::string(static_cast<std::size_t>(w), '*') : s;
}

TEST(Format, FixedPointAgreesWithPrintf) {
  std::uint64_t x = 88172645463325252ULL;
  auto next = [&x] { return xorshift(x); };
  for (int i = 0; i < 20000; ++i) {
    const int d = static_cast<int>(next() % 9);
    const double scale = std::pow(10.0, static_cast<double>(next() % 14) - 6.0);
    double v = (static_cast<double>(next() % 2000001) - 1000000.0) / 1000.0 * scale;
    if (i % 3 == 0) v = std::round(v * 1000.0) / 1000.0 + 0.0005;  // near and at halves
    if (i % 3 == 1) v = std::ldexp(std::round(v), -static_cast<int>(next() % 12));  // short binary fractions: exact halves
    ASSERT_EQ(fmt_fixed(v, 40, d), printf_fixed(v, 40, d)) << v << " d=" << d;
    const int w = static_cast<int>(next() % 16);  // narrow fields overflow
    ASSERT_EQ(fmt_fixed(v, w, d), printf_fixed(v, w, d)) << v << " w=" << w << " d=" << d;
  }
  for (double v : kHardValues) {
    for (int d = 0; d <= 20; ++d) {
      for (int w : {0, 1, 4, 6, 8, 12, 40, 400}) {
        ASSERT_EQ(fmt_fixed(v, w, d), printf_fixed(v, w, d)) << v << " w=" << w << " d=" << d;
      }
    }
  }
}

// The zero-led exponent form from printf %.<d-1>e: the mantissa D.DDD shifted
// to 0.DDDD, the exponent one up, two exponent digits after an "E" or three
// in its place.
std::string printf_exp0(double v, int w, int d) {
  std::string t = v < 0 ? "-0." : "0.";
  int expo = 0;
  if (v == 0.0) {
    t.append(static_cast<std::size_t>(d), '0');
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(v));
    const std::string s(buf);
    const std::size_t e = s.find('e');
    t += s.substr(0, 1);
    if (d > 1) t += s.substr(2, e - 2);
    expo = std::atoi(s.c_str() + e + 1) + 1;
  }
  const int ae = expo < 0 ? -expo : expo;
  char tail[16];
  if (ae <= 99) std::snprintf(tail, sizeof tail, "E%c%02d", expo < 0 ? '-' : '+', ae);
  else std::snprintf(tail, sizeof tail, "%c%03d", expo < 0 ? '-' : '+', ae);
  t += tail;
  if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

TEST(Format, ExponentFormAgreesWithPrintf) {
  std::uint64_t x = 2463534242ULL;
  auto next = [&x] { return xorshift(x); };
  for (int i = 0; i < 20000; ++i) {
    const int d = 1 + static_cast<int>(next() % 9);
    const double scale = std::pow(10.0, static_cast<double>(next() % 50) - 25.0);
    double v = (static_cast<double>(next() % 2000001) - 1000000.0) / 997.0 * scale;
    if (i % 4 == 0) v = std::round(v * 8.0) / 8.0 + 0.0;  // short binary fractions: exact halves
    if (i % 4 == 1) {  // any finite double
      const std::uint64_t bits = next();
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) v = 1.0;
    }
    ASSERT_EQ(fmt_exp0(v, 30, d), printf_exp0(v, 30, d)) << v << " d=" << d;
    const int w = 6 + static_cast<int>(next() % 10);  // narrow fields overflow
    ASSERT_EQ(fmt_exp0(v, w, d), printf_exp0(v, w, d)) << v << " w=" << w << " d=" << d;
  }
  for (double v : kHardValues) {
    for (int d = 1; d <= 17; ++d) {
      for (int w : {0, 5, 13, 15, 30}) {
        ASSERT_EQ(fmt_exp0(v, w, d), printf_exp0(v, w, d)) << v << " w=" << w << " d=" << d;
      }
    }
  }
}

}  // namespace
}  // namespace vantor
