// Converts the model's units of well-known history variables into the units plots show.
#pragma once

#include <optional>
#include <string>

#include "text/fixed_text.h"

namespace vantor {

// Applies the first row of the conversion table that matches the history
// name `curf` (with `cmodel` deciding the rain and snow rows) to arr[0..n)
// and sets `units` accordingly; a name of no row leaves both unchanged.
// Says whether a row applied.
bool convert_units(const Name8& curf, const FixedText<8>& cmodel, double* arr, int n, Units30& units);

// The units the first row of the conversion table that applies to `curf`
// (matched as convert_units matches) takes its values in: "m/s" for water
// fluxes, "Pa" for surface pressures, "K" for temperatures, "m" for heights
// and depths; "fraction" for cloud cover (TOTCLD, CLDTOT), which no row
// converts. nullopt for other names of no row or of a row without fixed units.
std::optional<std::string> expected_input_units(const Name8& curf, const FixedText<8>& cmodel);

// Rewrites a few spellings of units texts into the plotting program's markup
// ("K" becomes "@S@o@N@K", "M/S" becomes "m/s", "fraction" becomes blank, ...).
void normalise_units(Units30& units);

}  // namespace vantor
