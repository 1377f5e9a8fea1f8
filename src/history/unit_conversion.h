// Converts the model's units of well-known history variables into the units plots show.
#pragma once

#include "text/fixed_text.h"

namespace vantor {

// Applies the first row of the conversion table that matches the history
// name `curf` (with `cmodel` deciding the rain and snow rows) to arr[0..n)
// and sets `units` accordingly; a name of no row leaves both unchanged.
void convert_units(const Name8& curf, const FixedText<8>& cmodel, double* arr, int n, Units30& units);

// Rewrites a few spellings of units texts into the plotting program's markup
// ("K" becomes "@S@o@N@K", "M/S" becomes "m/s", "fraction" becomes blank, ...).
void normalise_units(Units30& units);

}  // namespace vantor
