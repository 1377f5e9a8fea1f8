// Text attributes of netCDF variables as the coordinate readers use them.
#pragma once

#include <optional>
#include <string>

namespace vantor {

// A text attribute of variable `vid` (NC_GLOBAL for the file's own) of the
// open file or group `ncid`: classic text, or a single netCDF-4 string;
// blanks and NULs cut at both ends. nullopt when absent or not text.
std::optional<std::string> text_attribute_of(int ncid, int vid, const char* name);

// The same, empty when absent or not text.
inline std::string text_or_empty(int ncid, int vid, const char* name) {
  return text_attribute_of(ncid, vid, name).value_or(std::string());
}

}  // namespace vantor
