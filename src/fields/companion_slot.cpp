// The catalogue slot a formula reads below the member's own slot, checked.
#include "fields/companion_slot.h"

#include <string>

#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

int companion_slot(const Derivation& d, int back) {
  const int s = d.r - back;
  if (s >= 1) return s;
  throw Fatal(" *** Fatal Error. Field " + d.name.str() + " of run " + fmt_free(d.r) + " reads run " +
              fmt_free(d.r) + " - " + fmt_free(back) + " = " + fmt_free(s) +
              ", below the first catalogue slot");
}

}  // namespace vantor
