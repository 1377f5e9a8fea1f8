// Month flags of a period.
#include "sources/month_flags.h"

namespace vantor {

void MonthFlags::set(int iper, bool season) {
  IMONC.fill(false);
  if (iper == 0 || iper > 12) {
    IMONC.fill(true);
  } else if (iper >= 1) {
    nth(IMONC, iper) = true;
    if (season) {
      IMONC[static_cast<std::size_t>((iper + 10) % 12)] = true;  // iper - 1, December for January
      IMONC[static_cast<std::size_t>(iper % 12)] = true;         // iper + 1, January for December
    }
  }
  mlast = 0;
  count = 0;
  for (int k = 1; k <= 12; ++k) {
    if (flagged(k)) {
      mlast = k;
      ++count;
    }
  }
}

}  // namespace vantor
