// A run's land-sea mask from a file of the land-area fraction of each cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "history/cf_units.h"
#include "text/arrays.h"

namespace vantor {

// The change of land-area fractions given in `units` into fractions of 1,
// for values whose largest is `largest` (nullopt: none). Fractions labelled
// in percent of which none exceeds 1 (and some exceeds 0) are fractions of 1
// labelled wrongly, which a change by 1/100 would make ocean everywhere: they
// are taken as they are, and `note` says so (to follow a file's and the
// variable's name on a warning line); otherwise `note` is left empty.
UnitsChange land_fraction_change(const std::string& units, std::optional<double> largest, std::string& note);

// The land-sea codes of the standard grid from the land-area-fraction file
// `file` (variable "sftlf", else the file's only data variable other than
// cell bounds), read by its coordinates and averaged onto the 96 x 48 grid:
// 1 (land) where half the cell or more is land, 0 (ocean) elsewhere, -1 where
// the file gives no value. The fraction's units are "%" or "1" (or any the
// units database takes to 1); fractions of 1 labelled "%" are taken as
// fractions of 1, with a warning line naming the file (see
// land_fraction_change). A file that is not a regular file (a FIFO would
// block the open), cannot be opened, without such a
// variable, or with other or no units is fatal, naming the file, `slot` and
// the reason.
std::array<std::int32_t, kStdPoints> land_mask_from_fraction(const std::string& file, int slot);

}  // namespace vantor
