// Whether a history file's time coordinate, or the time bounds it names, can weigh its samples.
#pragma once

#include <string>

namespace vantor {

// Without time bounds sample k weighs the length between the midpoints around
// its time, so the n times t[0..n-1] must be finite and strictly increasing.
// Returns what is wrong with the first bad sample (samples counted from 1),
// e.g. "time values 45 and 45 of samples 2 and 3 are not increasing"; empty
// when nothing is.
std::string time_axis_fault(const float* t, int n);
std::string time_axis_fault(const double* t, int n);

// With time bounds sample k weighs upper - lower of its pair b[2k], b[2k+1]
// (k from 0), so every bound must be finite and every upper bound above its
// lower one (a sample of no length would weigh nothing). Returns what is wrong
// with the first bad sample, e.g. "bounds 59 and 31 of sample 2 are not
// increasing"; empty when nothing is.
std::string time_bounds_fault(const double* b, int n);

}  // namespace vantor
