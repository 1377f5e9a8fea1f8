// Marking points without a value from another field.
#include "core/missing_flags.h"

namespace vantor {

void carry_missing(double* a, MissingTest in_a, const double* b, MissingTest in_b, int npts) {
  for (int k = 0; k < npts; ++k) {
    if (in_b(b[k]) && !in_a(a[k])) a[k] = in_a.flag();
  }
}

}  // namespace vantor
