// Doubles rounded to whole numbers for integer fields, safe for any value.
#include "text/whole_number.h"

#include <cmath>

#include "text/number_format.h"

namespace vantor {

bool nearest_whole(double v, long long& n) {
  // 2^62 leaves room for the rounding step and is far beyond any field width.
  if (!std::isfinite(v) || std::fabs(v) >= 4.611686018427387904e18) return false;
  n = round_half_away(v);
  return true;
}

void append_whole(std::string& out, double v, int w) {
  long long n = 0;
  if (nearest_whole(v, n)) {
    append_int(out, n, w);
  } else {
    out.append(static_cast<std::size_t>(w > 0 ? w : 0), '*');
  }
}

std::string fmt_whole(double v, int w) {
  std::string s;
  append_whole(s, v, w);
  return s;
}

}  // namespace vantor
