// Fixed-width and free number formats: decimals rounded as printf rounds them,
// whole numbers halves away from zero.
#include "text/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vantor {

long long round_half_away(double v) {
  return static_cast<long long>(std::round(v));  // std::round rounds halves away from zero
}

namespace {

void append_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

void append_right(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    append_stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}

void append_non_finite(std::string& out, double v, int w) {
  append_right(out, std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
}

// Scratch room for one formatted number; the stack serves every real field,
// a heap string only a width nobody uses.
class Scratch {
 public:
  explicit Scratch(std::size_t n) {
    if (n > sizeof local_) {
      heap_.resize(n);
      data_ = heap_.data();
    }
  }
  char* data() { return data_; }

 private:
  char local_[512];
  std::string heap_;
  char* data_ = local_;
};

}  // namespace

void append_int(std::string& out, long long v, int w) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  append_right(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), w);
}

std::string fmt_int(long long v, int w) {
  std::string s;
  append_int(s, v, w);
  return s;
}

void append_fixed(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    append_non_finite(out, v, w);
    return;
  }
  if (v == 0.0) v = 0.0;  // a zero is written without a sign, -0.0 included
  // std::to_chars with a precision writes what printf("%.*f") writes: the
  // double's exact value rounded to d decimals, exact halves to even. Room
  // for exactly w characters: a text that does not fit is an overflow.
  const std::size_t room = static_cast<std::size_t>(w > 0 ? w : 0);
  Scratch buf(room);
  const auto r = std::to_chars(buf.data(), buf.data() + room, v, std::chars_format::fixed, d);
  if (r.ec != std::errc{}) {
    append_stars(out, w);
    return;
  }
  append_right(out, std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())), w);
}

std::string fmt_fixed(double v, int w, int d) {
  std::string s;
  append_fixed(s, v, w, d);
  return s;
}

void append_exp0(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    append_non_finite(out, v, w);
    return;
  }
  if (d < 1) d = 1;
  // [-]0.<d digits> and a 4-character exponent ("E+XX" or "+XXX"): the
  // width is known before any digit is made.
  const bool negative = v < 0;
  const int len = (negative ? 1 : 0) + 2 + d + 4;
  if (len > w) {
    append_stars(out, w);
    return;
  }
  const std::size_t nd = static_cast<std::size_t>(d);
  int expo = 0;
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (negative) out += '-';
  out += "0.";
  if (v == 0.0) {
    out.append(nd, '0');
  } else {
    // d significant digits as printf("%.*e", d - 1) rounds them (exact value,
    // halves to even): D.DDDe<exp> is 0.DDDD times ten to exp + 1.
    Scratch buf(nd + 8);
    const auto r = std::to_chars(buf.data(), buf.data() + nd + 8, std::fabs(v), std::chars_format::scientific, d - 1);
    const char* p = buf.data();
    const char* end = r.ptr;
    out += p[0];
    if (d > 1) out.append(p + 2, nd - 1);  // the digits after the point
    p = std::find(p, end, 'e') + 1;
    const bool eneg = *p++ == '-';
    for (; p < end; ++p) expo = expo * 10 + (*p - '0');
    expo = (eneg ? -expo : expo) + 1;
  }
  const int ae = expo < 0 ? -expo : expo;
  char eb[4];
  if (ae <= 99) {
    eb[0] = 'E';
    eb[1] = expo < 0 ? '-' : '+';
    eb[2] = static_cast<char>('0' + ae / 10);
    eb[3] = static_cast<char>('0' + ae % 10);
  } else {  // three exponent digits take the place of the "E"
    eb[0] = expo < 0 ? '-' : '+';
    eb[1] = static_cast<char>('0' + ae / 100);
    eb[2] = static_cast<char>('0' + ae / 10 % 10);
    eb[3] = static_cast<char>('0' + ae % 10);
  }
  out.append(eb, 4);
}

std::string fmt_exp0(double v, int w, int d) {
  std::string s;
  append_exp0(s, v, w, d);
  return s;
}

std::string fmt_free(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, static_cast<std::size_t>(r.ptr - buf));
  // Make a real recognisable as a real: 3 -> 3.0
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string fmt_free(long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_not_available(std::string& out, int w) {
  constexpr std::string_view kNa = "n/a";
  if (w > static_cast<int>(kNa.size())) out.append(static_cast<std::size_t>(w) - kNa.size(), ' ');
  out.append(kNa);
}

}  // namespace vantor
