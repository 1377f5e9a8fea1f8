// Missing-value flags by field name.
#include "core/missing_flags.h"

namespace vantor {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<double> source_missing_flag(std::string_view name) {
  name = trimmed(name);
  if (name.starts_with("CRU")) return kCruFlag;
  if (name == "PRECIPI") return kPrecipiFlag;
  return std::nullopt;
}

}  // namespace vantor
