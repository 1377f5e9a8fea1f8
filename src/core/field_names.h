// Rules on field names that more than one program applies.
#pragma once

#include <string_view>

namespace vantor {

// A name starting with "Z" asks for the significance test of the field named
// by the rest (ZTS: TS), except the three geopotential heights, which are
// ordinary history fields. `name` may carry trailing blanks.
inline bool is_significance_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return !name.empty() && name[0] == 'Z' && name != "Z200" && name != "Z500" && name != "Z850";
}

}  // namespace vantor
