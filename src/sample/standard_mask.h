// The project's land-sea mask of the 96 x 48 standard grid: finding and reading its file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "text/arrays.h"

namespace vantor::sample {

// Surface codes 0 ocean, 1 land, 2 land ice, in field order (longitude
// fastest from the first column east of longitude 0, rows south to north).
struct StandardMask {
  std::array<std::uint8_t, kStdPoints> code{};
  int at(int i, int j) const { return code[static_cast<std::size_t>(i + kStdLon * j)]; }  // 0-based
};

// The mask file: `given` when not empty; else "data/landmask_96x48.txt"
// beside the running program (the build tree), the installed copy below the
// program's prefix, or the copy in the source tree the program was built
// from (find_program_data). Empty when none exists.
std::string locate_standard_mask(const std::string& given);

// Read the mask file: lines starting with "#" are comments, then 48 lines of
// 96 digits 0, 1 or 2, the southernmost row first. Fatal, naming the file and
// line, when it cannot be read or holds anything else.
void read_standard_mask(const std::string& path, StandardMask& mask);

}  // namespace vantor::sample
