// The name rules of the field catalogue and the direct read.
#include "fields/name_rules.h"

#include <string>

namespace vantor {

namespace {
// Kelvin minus degrees Celsius, as the history reader subtracts it.
constexpr double kCelsiusZero = 273.16;
}  // namespace

void NameRules::derive(Derivation& d) {
  const int len = d.name.lenchr();
  if (d.name.starts_with("C_")) return prefix(d, false);
  if (d.name.starts_with("D_")) return prefix(d, true);
  if (len >= 2 && d.name.sub(len - 1, len) == "_K") return kelvin(d, len);
  if (len >= 4) {
    const std::string_view tail = d.name.sub(len - 3, len);
    if (tail == "_MIN") return extreme(d, len, 'N');
    if (tail == "_MAX") return extreme(d, len, 'X');
    if (tail == "_RAN") return extreme(d, len, 'R');
  }
  d.read(d.name.content(), d.arr);
}

// C_name: the history variable `name`; D_name: its change from slot r - 10.
void NameRules::prefix(Derivation& d, bool change) {
  const Name8 history(d.name.sub(3, 8));
  d.read(history.content(), d.arr);
  if (!change) return;
  double* za = d.op(ZA);
  d.read(history.content(), za, d.iper, d.r - 10, d.level);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = d.arr[k] - za[k];
}

// name_K: a temperature in degrees Celsius turned into kelvin.
void NameRules::kelvin(Derivation& d, int len) {
  const Name8 history(d.name.sub(1, static_cast<std::size_t>(len - 2)));
  double* za = d.op(ZA);
  d.read(history.content(), za);
  if (d.cunits == "@S@o@N@C") {
    for (int k = 0; k < d.npts(); ++k) d.arr[k] = za[k] + kCelsiusZero;
    d.cunits = "@S@o@N@K";
  } else {
    for (int k = 0; k < d.npts(); ++k) d.arr[k] = za[k];
  }
}

// name_MIN, name_MAX, name_RAN: the history keeps the minimum of name_M at
// level 1 and the maximum at level 2; the range is their difference.
void NameRules::extreme(Derivation& d, int len, char kind) {
  // The history keeps the extremes of name_M: the minimum at level 1, the maximum at level 2.
  const Name8 history(std::string(d.name.sub(1, static_cast<std::size_t>(len - 4))) + "_M");
  if (kind == 'N' || kind == 'X') {
    d.read(history.content(), d.arr, d.iper, d.r, kind == 'N' ? 1 : 2);
    return;
  }
  double* za = d.op(ZA);
  double* zb = d.op(ZB);
  d.read(history.content(), za, d.iper, d.r, 1);
  d.read(history.content(), zb, d.iper, d.r, 2);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = zb[k] - za[k];
}

}  // namespace vantor
