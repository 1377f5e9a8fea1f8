// The count of points without a value of a read.
#include "core/field_value.h"

#include <algorithm>

#include "core/missing_flags.h"

namespace vantor {

void FieldValue::count_missing() {
  const MissingTest none(flag);
  missing = 0;
  const int n = std::min<int>(points(), static_cast<int>(field.size()));
  for (int k = 0; k < n; ++k) missing += none(field[static_cast<std::size_t>(k)]) ? 1 : 0;
}

}  // namespace vantor
