// Fixed-width number fields of every listing and data file, and the free format.
//
// All writers compose their lines from these helpers; none pads by hand.
// Rules: right-aligned in the field; a value too wide fills the field with
// asterisks. Decimal digits (fixed-point and exponent forms) are rounded as
// printf rounds them: the double's exact binary value to the nearest, an exact
// half to the even digit (30.25 with one decimal is 30.2, 30.35 is 30.4 as its
// double lies above the half). Rounding to a whole number is to the nearest,
// halves away from zero (round_half_away).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

// Nearest whole number, halves away from zero.
long long round_half_away(double v);

// printf-like %<w>d.
void append_int(std::string& out, long long v, int w);
std::string fmt_int(long long v, int w);

// printf %<w>.<d>f. A negative value that rounds to zero keeps its sign
// (-0.001 with two decimals is -0.00); a zero, -0.0 included, has none.
// NaN and infinities are written as NaN, Infinity and -Infinity.
void append_fixed(std::string& out, double v, int w, int d);
std::string fmt_fixed(double v, int w, int d);

// "n/a" right-aligned in w columns: a statistic over a set without one valid
// point, in a form no reader takes for a number.
void append_not_available(std::string& out, int w);

// Zero-led exponent form of width w with d significant digits:
// [-]0.<d digits>E<sign><2 digits>, right-aligned. 999.0 in (15, 8) is
// " 0.99900000E+03". Exponents beyond two digits drop the "E" (0.1+100).
// The digits are those of printf %.<d-1>e (exact value, halves to even).
void append_exp0(std::string& out, double v, int w, int d);
std::string fmt_exp0(double v, int w, int d);

// The program's one free format, used wherever a listing line writes numbers
// without a fixed width: a whole number as its digits, a real as the shortest
// text that reads back to the same double. Free-format lines start with one
// blank and separate items by one blank (see FreeLine).
std::string fmt_free(double v);
std::string fmt_free(long long v);
inline std::string fmt_free(int v) { return fmt_free(static_cast<long long>(v)); }

// Builder of a free-format listing line: " item item item".
class FreeLine {
 public:
  FreeLine& operator<<(std::string_view s) {
    line_ += ' ';
    line_ += s;
    return *this;
  }
  FreeLine& operator<<(const char* s) { return *this << std::string_view(s); }
  FreeLine& operator<<(double v) { return *this << std::string_view(fmt_free(v)); }
  FreeLine& operator<<(int v) { return *this << std::string_view(fmt_free(v)); }
  FreeLine& operator<<(long long v) { return *this << std::string_view(fmt_free(v)); }
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

}  // namespace vantor
