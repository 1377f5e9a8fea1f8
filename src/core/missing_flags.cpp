// Missing-value flags by field name.
#include "core/missing_flags.h"

#include "text/fixed_text.h"

namespace vantor {

std::optional<double> source_missing_flag(std::string_view name) {
  name = content(name);
  if (name.starts_with("CRU")) return kCruFlag;
  if (name == "PRECIPI") return kPrecipiFlag;
  return std::nullopt;
}

void carry_missing(double* a, MissingTest in_a, const double* b, MissingTest in_b, int npts) {
  for (int k = 0; k < npts; ++k) {
    if (in_b(b[k]) && !in_a(a[k])) a[k] = in_a.flag();
  }
}

}  // namespace vantor
