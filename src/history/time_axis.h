// Whether a history file's time coordinate can weigh its samples.
#pragma once

#include <string>

namespace vantor {

// Sample k weighs the length between the midpoints around its time, so the
// n times t[0..n-1] must be finite and strictly increasing. Returns what is
// wrong with the first bad sample (samples counted from 1), e.g. "time values
// 45 and 45 of samples 2 and 3 are not increasing"; empty when nothing is.
std::string time_axis_fault(const float* t, int n);

}  // namespace vantor
