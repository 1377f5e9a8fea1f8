// The months a period asks for: one month, the season centred on it, or the whole year.
#pragma once

#include <array>

#include "text/one_based.h"

namespace vantor {

struct MonthFlags {
  std::array<bool, 12> IMONC{};  // nth(IMONC, k) for month k
  int mlast = 0;                 // highest flagged month
  int count = 0;                 // number of flagged months

  // Period 0 or above 12: every month. 1..12: that month, or with the season
  // switch on the three months centred on it, taken cyclically (month 0 is
  // December, month 13 January). A negative period is the caller's to reject.
  void set(int iper, bool season);
  bool flagged(int k) const { return nth(IMONC, k); }
};

}  // namespace vantor
