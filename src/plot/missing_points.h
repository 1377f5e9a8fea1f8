// Points of a plot-file field that hold a missing-value flag of its source.
//
// The flags are matched as integers, the way the file stores them, not as
// values read back: the line that recovers a value multiplies by 1.0001 (-800
// at anorm=4 reads back as -200.02), while the writer's integer is the flag
// times its scale rounded, and that scale is a whole number whenever it is
// above 1, printed exactly in the anorm= field. A point whose integer is the
// flag's is a value within half a unit of the flag, which no field carrying
// that flag holds as data.
#pragma once

#include <cstdint>

#include "plot/panel_block.h"

namespace vantor::plot {

// The integer the plot file holds for `flag` in a field of scale `anorm`:
// flag * anorm rounded with halves away from zero, as the file's values are.
// kBlank when that integer cannot stand for the flag alone: when it is 0 (a
// scale so coarse that the flag and a zero value look the same) or too large
// for a five-column cell (no point of the field can hold it).
std::int32_t scaled_flag(double flag, double anorm);

// Set f.flagged from the field's name and anorm: the scaled flag its source
// sets over cells without data (names beginning "CRU", PRECIPI), and the
// scaled flag of a failed read. Points holding either are drawn blank.
void find_flagged(PlotField& f);

}  // namespace vantor::plot
