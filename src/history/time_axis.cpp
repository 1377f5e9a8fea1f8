// The checks of a time coordinate and of time bounds that weigh samples by their lengths.
#include "history/time_axis.h"

#include <charconv>
#include <cmath>

namespace vantor {

namespace {

// The shortest text that reads back to the same value.
template <typename T>
std::string text(T v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

template <typename T>
std::string axis_fault(const T* t, int n) {
  for (int k = 0; k < n; ++k) {
    if (!std::isfinite(t[k])) {
      return "time value " + text(t[k]) + " of sample " + std::to_string(k + 1) + " is not a finite number";
    }
    if (k > 0 && !(t[k - 1] < t[k])) {
      return "time values " + text(t[k - 1]) + " and " + text(t[k]) + " of samples " + std::to_string(k) + " and " +
             std::to_string(k + 1) + " are not increasing";
    }
  }
  return {};
}

std::string time_axis_fault(const float* t, int n) { return axis_fault(t, n); }
std::string time_axis_fault(const double* t, int n) { return axis_fault(t, n); }

std::string time_bounds_fault(const double* b, int n) {
  for (int k = 0; k < n; ++k) {
    const double lower = b[2 * k], upper = b[2 * k + 1];
    for (double v : {lower, upper}) {
      if (!std::isfinite(v)) {
        return "bound " + text(v) + " of sample " + std::to_string(k + 1) + " is not a finite number";
      }
    }
    if (!(lower < upper)) {
      return "bounds " + text(lower) + " and " + text(upper) + " of sample " + std::to_string(k + 1) +
             " are not increasing";
    }
  }
  return {};
}

}  // namespace vantor
