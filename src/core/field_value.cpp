// The count of points without a value of a read.
#include "core/field_value.h"

#include <algorithm>

#include "core/missing_flags.h"

namespace vantor {

// Pointer equality stands for equal codes, so a repeated source skips the copy; `codes` then
// records this source for the next call.
bool FieldValue::take_mask(LandMask& into, std::shared_ptr<const StdMask>& codes) const {
  if (!mask) return false;
  if (mask != codes) std::copy(mask->begin(), mask->end(), into.begin());
  codes = mask;
  return true;
}

std::int64_t FieldValue::missing() const {
  const MissingTest none(flag);
  std::int64_t n = 0;
  // Bounded by both grid size and stored values, so a short field is counted only as far as it
  // holds.
  const int points_held = std::min<int>(points(), static_cast<int>(field.size()));
  for (int k = 0; k < points_held; ++k) n += none(field[static_cast<std::size_t>(k)]) ? 1 : 0;
  return n;
}

}  // namespace vantor
