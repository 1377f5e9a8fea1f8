// Doubles rounded to whole numbers for integer fields, safe for any value.
#pragma once

#include <string>

namespace vantor {

// The nearest whole number of v (halves away from zero) in `n`. Returns false,
// leaving `n` alone, when v is not a number, infinite, or too large for a
// 64-bit integer.
bool nearest_whole(double v, long long& n);

// v rounded to the nearest whole number as %<w>d; asterisks filling the field
// when it does not fit or v has no whole-number value (NaN, infinity).
void append_whole(std::string& out, double v, int w);
std::string fmt_whole(double v, int w);

}  // namespace vantor
