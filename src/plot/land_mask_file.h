// The project's 96 x 48 land-sea mask for continent outlines: finding and reading its file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantor::plot {

inline constexpr int kMaskLon = 96;
inline constexpr int kMaskLat = 48;

// Surface codes of the standard grid: 0 ocean, 1 land, 2 land ice; rows
// south to north, each from the first longitude east of 0 eastward.
struct LandMask96 {
  std::array<std::uint8_t, kMaskLon * kMaskLat> code{};
  bool loaded = false;

  bool land(int i, int j) const { return code[static_cast<std::size_t>(i + kMaskLon * j)] != 0; }
};

// Read the mask file: lines starting with "#" are comments; then 48 lines of
// 96 digits 0, 1 or 2, south first. Fatal, naming the file and line, when
// it cannot be read or holds anything else.
void read_land_mask(const std::string& path, LandMask96& mask);

// The mask file to use: `given` when not empty (it must exist); else the
// file "data/landmask_96x48.txt" beside the running program (the build
// tree), the installed copy below the program's prefix, or the copy in the
// source tree the program was built from (find_program_data). Empty when
// none exists.
std::string locate_land_mask(const std::string& given);

}  // namespace vantor::plot
