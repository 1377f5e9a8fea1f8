// Fixed-width and free number formats with exact half-away-from-zero rounding.
#include "text/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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

// Exact decimal digits of |v| (no sign), as printf("%.*f") prints them with
// enough precision that nothing is rounded: every binary double has a finite
// decimal expansion of at most 1074 fractional digits; 1100 covers it.
// Returns integer part digits in `ip` and fractional digits in `fp`.
void exact_decimal(double v, std::string& ip, std::string& fp) {
  static thread_local char buf[1500];
  std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(v));
  const char* dot = std::strchr(buf, '.');
  ip.assign(buf, static_cast<std::size_t>(dot - buf));
  fp.assign(dot + 1);
}

// Add one unit to the last digit of a digit string; returns true on carry out.
bool increment_digits(std::string& d) {
  for (std::size_t i = d.size(); i > 0; --i) {
    if (d[i - 1] == '9') {
      d[i - 1] = '0';
    } else {
      ++d[i - 1];
      return false;
    }
  }
  return true;
}

// Fast path: true when the value has few enough significant digits that
// printf's rounding cannot meet an exact half (the decimal expansion of a
// double with a fractional part ending in 5 at position d+1 needs at least
// d+1 fractional digits; we test the tie exactly instead).
bool is_exact_tie(double v, int d) {
  // Cheap screen first: 25 more digits than needed show whether the digit
  // after the last kept one is a 5 followed only by zeros.
  {
    char buf[512];
    if (v < 1e200) {
      std::snprintf(buf, sizeof buf, "%.*f", d + 25, v);
      const char* dot = std::strchr(buf, '.');
      const char* after = dot + 1 + d;
      if (*after != '5') return false;
      for (const char* p = after + 1; *p; ++p) {
        if (*p != '0') return false;
      }
    }
  }
  std::string ip, fp;
  exact_decimal(v, ip, fp);
  if (static_cast<int>(fp.size()) <= d) return false;
  if (fp[static_cast<std::size_t>(d)] != '5') return false;
  return fp.find_first_not_of('0', static_cast<std::size_t>(d) + 1) == std::string::npos;
}

// Exact rounding of |v| * 10^d to a whole number, halves away from zero, in
// 128-bit integer arithmetic: |v| = m * 2^e exactly, so |v| * 10^d =
// m * 5^d * 2^(e + d). Returns false when the numbers do not fit.
bool scaled_whole(double a, int d, unsigned __int128& out) {
  if (d < 0 || d > 20 || !(a < 1e18)) return false;
  int e2 = 0;
  const double frac = std::frexp(a, &e2);  // a = frac * 2^e2, frac in [0.5, 1)
  const auto m = static_cast<unsigned long long>(std::ldexp(frac, 53));
  int shift = e2 - 53 + d;  // a * 10^d = m * 5^d * 2^shift
  unsigned __int128 n = m;
  for (int k = 0; k < d; ++k) n *= 5;
  if (shift >= 0) {
    if (shift > 40) return false;
    out = n << shift;
    return true;
  }
  const int s = -shift;
  if (s >= 120) {
    out = 0;  // far below one half
    return true;
  }
  const unsigned __int128 q = n >> s;
  const unsigned __int128 r = n - (q << s);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
  out = q + (r >= half ? 1 : 0);
  return true;
}

// |a| * 10^k as an exact fraction N / D, with its floor and its value rounded
// halves away from zero. False when the numbers do not fit in 128 bits.
bool scaled_fraction(double a, int k, unsigned __int128& floor_out, unsigned __int128& round_out) {
  if (!(a > 0.0) || !std::isfinite(a) || k > 31 || k < -50) return false;
  int e2 = 0;
  const double frac = std::frexp(a, &e2);
  const auto m = static_cast<unsigned long long>(std::ldexp(frac, 53));
  unsigned __int128 n = m, d = 1;
  int nbits = 53, dbits = 1;
  for (int i = 0; i < (k > 0 ? k : -k); ++i) {
    if (k > 0) n *= 5;
    else d *= 5;
  }
  if (k > 0) nbits += (k * 233 + 99) / 100 + 1;
  else dbits += (-k * 233 + 99) / 100 + 1;
  const int shift = e2 - 53 + k;
  if (shift >= 0) {
    if (nbits + shift > 126) return false;
    n <<= shift;
  } else {
    if (dbits - shift > 126) return false;
    d <<= -shift;
  }
  const unsigned __int128 q = n / d;
  const unsigned __int128 r = n - q * d;
  floor_out = q;
  round_out = q + (r >= d - r ? 1 : 0);
  return true;
}

// Significant digits of |v| for the zero-led exponent form: `digits` holds d
// digits, |v| ~ 0.digits * 10^expo. False when the fast route does not apply.
bool exp0_digits(double a, int d, std::string& digits, int& expo) {
  if (d < 1 || d > 17) return false;
  unsigned __int128 p10[19];
  p10[0] = 1;
  for (int i = 1; i < 19; ++i) p10[i] = p10[i - 1] * 10;
  int e = static_cast<int>(std::floor(std::log10(a))) + 1;
  unsigned __int128 q = 0, rnd = 0;
  for (int tries = 0; tries < 3; ++tries) {
    if (!scaled_fraction(a, d - e, q, rnd)) return false;
    if (q >= p10[d]) {
      ++e;
    } else if (q < p10[d - 1]) {
      --e;
    } else {
      break;
    }
  }
  if (q >= p10[d] || q < p10[d - 1]) return false;
  if (rnd == p10[d]) {
    rnd = p10[d - 1];
    ++e;
  }
  digits.assign(static_cast<std::size_t>(d), '0');
  for (int i = d - 1; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + static_cast<int>(rnd % 10));
    rnd /= 10;
  }
  expo = e;
  return true;
}

std::string fixed_digits(double v, int d) {
  // Text of |v| with d decimals, halves away from zero.
  char buf[512];
  const double a = std::fabs(v);
  unsigned __int128 w;
  if (a == 0.0 || scaled_whole(a, d, w)) {
    if (a == 0.0) w = 0;
    char digits[64];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + static_cast<int>(w % 10));
      w /= 10;
    } while (w != 0);
    while (n <= d) digits[n++] = '0';  // at least one digit before the point
    std::string s;
    s.reserve(static_cast<std::size_t>(n) + 1);
    for (int k = n - 1; k >= 0; --k) {
      s += digits[k];
      if (k == d && d > 0) s += '.';
    }
    return s;
  }
  if (a < 1e300 && !is_exact_tie(a, d)) {
    std::snprintf(buf, sizeof buf, "%.*f", d, a);
    return buf;
  }
  std::string ip, fp;
  exact_decimal(a, ip, fp);
  std::string digits = ip + fp.substr(0, static_cast<std::size_t>(d));
  if (fp.size() > static_cast<std::size_t>(d) && fp[static_cast<std::size_t>(d)] >= '5') {
    if (increment_digits(digits)) digits.insert(digits.begin(), '1');
  }
  const std::size_t nint = digits.size() - static_cast<std::size_t>(d);
  std::string s = digits.substr(0, nint);
  if (d > 0) {
    s += '.';
    s += digits.substr(nint);
  }
  return s;
}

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
    append_right(out, std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
    return;
  }
  std::string s = fixed_digits(v, d);
  // A negative value that rounds to zero keeps its sign, as printf does.
  if (std::signbit(v) && v != 0.0) s.insert(s.begin(), '-');
  append_right(out, s, w);
}

std::string fmt_fixed(double v, int w, int d) {
  std::string s;
  append_fixed(s, v, w, d);
  return s;
}

void append_exp0(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    append_right(out, std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
    return;
  }
  std::string s;
  if (v < 0) s += '-';
  int expo = 0;
  std::string digits;
  if (v == 0.0) {
    digits.assign(static_cast<std::size_t>(d), '0');
  } else if (exp0_digits(std::fabs(v), d, digits, expo)) {
    // exact integer route
  } else {
    // Significant digits of |v| = 0.DDDD * 10^expo, rounded halves away from zero.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(v));
    // buf: D.DDDDe+XX
    std::string mant;
    const char* e = std::strchr(buf, 'e');
    for (const char* p = buf; p < e; ++p) {
      if (*p != '.') mant += *p;
    }
    expo = std::atoi(e + 1) + 1;
    // printf rounds an exact half to even; look for one with 25 spare digits.
    char wide[96];
    std::snprintf(wide, sizeof wide, "%.*e", d + 25, std::fabs(v));
    bool maybe_tie = wide[d + 1] == '5';  // wide: D.DDD..., digit d+1 sits at index d+1
    for (int k = d + 2; maybe_tie && wide[k] != 'e'; ++k) maybe_tie = wide[k] == '0';
    if (!maybe_tie) {
      digits = mant;
    }
    std::string ip, fp;
    if (maybe_tie) {
    exact_decimal(v, ip, fp);
    std::string all = ip + fp;
    std::size_t first = all.find_first_not_of('0');
    const int exact_expo = static_cast<int>(ip.size()) - static_cast<int>(first);
    std::string sig = all.substr(first);
    if (static_cast<int>(sig.size()) > d) {
      std::string kept = sig.substr(0, static_cast<std::size_t>(d));
      const bool up = sig[static_cast<std::size_t>(d)] >= '5';
      int ex = exact_expo;
      if (up && increment_digits(kept)) {
        kept.insert(kept.begin(), '1');
        kept.pop_back();
        ++ex;
      }
      mant = kept;
      expo = ex;
    } else {
      mant = sig;
      mant.append(static_cast<std::size_t>(d) - sig.size(), '0');
      expo = exact_expo;
    }
    digits = mant;
    }
  }
  s += "0.";
  s += digits;
  const int ae = expo < 0 ? -expo : expo;
  char eb[16];
  if (ae <= 99) {
    std::snprintf(eb, sizeof eb, "E%c%02d", expo < 0 ? '-' : '+', ae);
  } else {
    std::snprintf(eb, sizeof eb, "%c%03d", expo < 0 ? '-' : '+', ae);
  }
  s += eb;
  append_right(out, s, w);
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

}  // namespace vantor
