// Monthly files of the other climate model (CCC) for the sample set's CCC runs.
#pragma once

#include <string>

#include "sample/sample_grid.h"
#include "sample/sample_climate.h"

namespace vantor::sample {

// One value as printf %12.5E writes it (one digit before the decimal point,
// five after), built from the zero-led exponent form of the number formats.
void append_ccc_value(std::string& out, double v);

// The files <base>_gt.mon (ground temperature, K), _pr (precipitation,
// mm/day), _ps (surface pressure, mb), _gc (ground cover: -1 land, 0
// ocean, 1 sea ice) and _to (surface geopotential, m2/s2) of one run: twelve
// monthly records of a 97 x 48 grid (the 97th column repeats the first).
void write_ccc_run(const std::string& base, const SampleGrid& standard, const RunClimate& climate);

}  // namespace vantor::sample
