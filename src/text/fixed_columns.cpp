// Fixed-column integer and real fields, and whole-file line readers.
#include "text/fixed_columns.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vantor {

// A start past the end gives an empty view. For "abc", columns 2..10 give "bc".
std::string_view columns(std::string_view line, std::size_t a, std::size_t b) {
  if (a < 1 || a > line.size() || b < a) return {};
  const std::size_t end = std::min(b, line.size());
  return line.substr(a - 1, end - a + 1);
}

bool parse_int_field(std::string_view field, std::int32_t& out) {
  long long v = 0;
  bool neg = false, sign_seen = false, digit_seen = false;
  for (char c : field) {
    if (c == ' ') continue;
    // A sign counts only before the first digit, and blanks may follow it: " - 12" reads -12, but
    // "1-2" fails at the '-'.
    if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      neg = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return false;
    digit_seen = true;
    v = v * 10 + (c - '0');
    // Stopping at 2^31 keeps long long from overflowing on long digit runs and still admits
    // -2147483648.
    if (v > 2147483648LL) return false;
  }
  // A lone sign fails, while an all-blank field leaves v = 0 and yields 0.
  if (sign_seen && !digit_seen) return false;
  if (neg) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool parse_real_field(std::string_view field, int decimals, double& out) {
  // Gather the field without blanks.
  char buf[128];
  std::size_t n = 0;
  for (char c : field) {
    if (c == ' ') continue;
    // One byte of the buffer stays unused, so a field of more than 127 non-blank characters fails.
    if (n + 1 >= sizeof buf) return false;
    buf[n++] = c;
  }
  if (n == 0) {
    out = 0.0;
    return true;
  }
  std::size_t i = 0;
  bool neg = false;
  if (buf[i] == '+' || buf[i] == '-') {
    neg = buf[i] == '-';
    ++i;
  }
  // Mantissa digits and an optional point.
  std::string mant;
  bool point = false;
  int frac_digits = 0;
  for (; i < n; ++i) {
    const char c = buf[i];
    if (c >= '0' && c <= '9') {
      mant += c;
      if (point) ++frac_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A field with no mantissa digit, such as "." or "E5", fails.
  if (mant.empty()) return false;
  int expo = 0;
  if (i < n) {
    char c = buf[i];
    // After E or D, the exponent with its own sign goes to parse_int_field. With a bare sign, i
    // stays on the sign, so "1.5-3" reads an exponent of -3.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    std::int32_t e = 0;
    if (i >= n || !parse_int_field(std::string_view(buf + i, n - i), e)) return false;
    expo = e;
  }
  // With decimals = 2, "12345" gives "12345e-2" = 123.45. With a point, "1.5" gives "15e-1"
  // whatever decimals is.
  if (!point) frac_digits = decimals;
  // Build "digits e(expo - frac_digits)" and let strtod round it exactly.
  std::string text = mant + "e" + std::to_string(expo - frac_digits);
  double v = std::strtod(text.c_str(), nullptr);
  out = neg ? -v : v;
  return true;
}

// Returns true for an empty line holding just '\n' and for a last line without a newline. One
// trailing '\r' is dropped, so CRLF files read like LF files.
bool read_line(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace vantor
