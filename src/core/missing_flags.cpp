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

}  // namespace vantor
