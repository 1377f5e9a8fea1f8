// A run's land-sea mask from a file of the land-area fraction of each cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "text/arrays.h"

namespace vantor {

// The land-sea codes of the standard grid from the land-area-fraction file
// `file` (variable "sftlf", else the file's only data variable other than
// cell bounds), read by its coordinates and averaged onto the 96 x 48 grid:
// 1 (land) where half the cell or more is land, 0 (ocean) elsewhere, -1 where
// the file gives no value. The fraction's units are "%" or "1" (or any the
// units database takes to 1). A file that cannot be opened, without such a
// variable, or with other or no units is fatal, naming the file, `slot` and
// the reason.
std::array<std::int32_t, kStdPoints> land_mask_from_fraction(const std::string& file, int slot);

}  // namespace vantor
