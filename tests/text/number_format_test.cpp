// Fixed-width number fields, rounding and fixed-column input fields.
#include <gtest/gtest.h>

#include <cmath>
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

TEST(Format, FixedPointRoundsHalvesAwayFromZero) {
  struct Case {
    double v;
    int w, d;
    const char* want;
  } cases[] = {
      {10.0, 12, 5, "    10.00000"},
      {0.125, 6, 2, "  0.13"},    // exact half: away from zero (printf would give 0.12)
      {-0.125, 6, 2, " -0.13"},
      {2.5, 3, 0, "  3"},
      {0.5, 4, 0, "   1"},
      {1.005, 6, 2, "  1.00"},    // 1.005 is below the half in binary
      {-0.001, 6, 2, " -0.00"},
      {12345.678, 6, 2, "******"},
      {999.995, 7, 2, "1000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_fixed(c.v, c.w, c.d), c.want) << c.v;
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
      {0.125, 13, 2, "     0.13E+00"},  // exact half rounds away from zero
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

// Reference: the exact decimal expansion rounded by hand, halves away from zero.
std::string reference_fixed(double v, int d) {
  static char buf[1500];
  std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(v));
  std::string s(buf);
  const std::size_t dot = s.find('.');
  std::string digits = s.substr(0, dot) + s.substr(dot + 1, static_cast<std::size_t>(d));
  if (s[dot + 1 + static_cast<std::size_t>(d)] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) digits.insert(digits.begin(), '1');
    else ++digits[i - 1];
  }
  const std::size_t nint = digits.size() - static_cast<std::size_t>(d);
  std::string out = (std::signbit(v) && v != 0.0 ? "-" : "") + digits.substr(0, nint);
  if (d > 0) out += "." + digits.substr(nint);
  return out;
}

TEST(Format, FixedPointAgreesWithExactDecimalRounding) {
  std::uint64_t x = 88172645463325252ULL;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 20000; ++i) {
    const int d = static_cast<int>(next() % 9);
    const double scale = std::pow(10.0, static_cast<double>(next() % 14) - 6.0);
    double v = (static_cast<double>(next() % 2000001) - 1000000.0) / 1000.0 * scale;
    if (i % 3 == 0) v = std::round(v * 1000.0) / 1000.0 + 0.0005;  // near and at halves
    const std::string want = reference_fixed(v, d);
    ASSERT_EQ(fmt_fixed(v, 40, d), std::string(40 - want.size(), ' ') + want) << v << " d=" << d;
  }
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Reference for the zero-led exponent form from the exact decimal expansion.
std::string reference_exp0(double v, int d) {
  static char buf[1500];
  std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(v));
  std::string s(buf);
  const std::size_t dot = s.find('.');
  const std::string all = s.substr(0, dot) + s.substr(dot + 1);
  const std::size_t first = all.find_first_not_of('0');
  int expo = static_cast<int>(dot) - static_cast<int>(first);
  std::string sig = all.substr(first);
  std::string kept = sig.substr(0, static_cast<std::size_t>(d));
  if (sig[static_cast<std::size_t>(d)] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++expo;
    } else {
      ++kept[i - 1];
    }
  }
  char e[16];
  std::snprintf(e, sizeof e, "E%c%02d", expo < 0 ? '-' : '+', expo < 0 ? -expo : expo);
  return std::string(v < 0 ? "-" : "") + "0." + kept + e;
}

TEST(Format, ExponentFormAgreesWithExactDecimalRounding) {
  std::uint64_t x = 2463534242ULL;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 20000; ++i) {
    const int d = 1 + static_cast<int>(next() % 9);
    const double scale = std::pow(10.0, static_cast<double>(next() % 50) - 25.0);
    double v = (static_cast<double>(next() % 2000001) - 1000000.0) / 997.0 * scale;
    if (v == 0.0) continue;
    if (i % 4 == 0) v = std::round(v * 8.0) / 8.0 + 0.0;  // short binary fractions: exact halves
    if (v == 0.0) continue;
    const std::string want = reference_exp0(v, d);
    ASSERT_EQ(fmt_exp0(v, 30, d), std::string(30 - want.size(), ' ') + want) << v << " d=" << d;
  }
}

}  // namespace
}  // namespace vantor
