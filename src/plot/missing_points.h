// Points of a plot-file field that hold no value, decided from the file's data alone.
//
// Every point without data is written as the integer -9999 (kBlank); a cell
// the writer could not fill holds asterisks (kUnwritten). Besides these, a
// file written before missing values were kept out of the scale may hold the
// failed-read value -1.0e20 as an ordinary number: it then sets the field's
// scale on its own, so anorm is about 1e-17 and the value is the integer -999.
// Such a point is found by its integer, whatever the field is called: the
// integer is -1.0e20 times anorm rounded, the way the file rounds its values,
// and a point that holds it lies within half a unit of -1.0e20, which no
// field holds as data.
#pragma once

#include <cstdint>

namespace vantor::plot {

// The integer the plot file holds for `flag` in a field of scale `anorm`:
// flag * anorm rounded with halves away from zero, as the file's values are.
// kBlank when that integer cannot stand for the flag alone: when it is 0 (a
// scale so coarse that the flag and a zero value look the same) or too large
// for a five-column cell (no point of the field can hold it).
std::int32_t scaled_flag(double flag, double anorm);

// The integer that stands for a failed read (-1.0e20) in a field of scale
// `anorm`, or kBlank when no point of such a field can hold it.
std::int32_t scaled_failed_read(double anorm);

}  // namespace vantor::plot
