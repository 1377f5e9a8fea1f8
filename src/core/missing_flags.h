// The values a field carries where it has no value. Every read says which
// flag its field uses; the statistics, the plot file and its netCDF twin leave
// out the points that hold it.
#pragma once

#include <cmath>
#include <cstdint>

#include "text/arrays.h"

namespace vantor {

// A read that failed leaves kMissing (text/arrays.h) at every point; so does
// any source that sets no flag of its own.
// The observed climatology (names beginning "CRU") over cells without data.
inline constexpr double kCruFlag = -200.0;
// PRECIPI outside the land points it is defined on.
inline constexpr double kPrecipiFlag = 999.0;
// Zonal-mean rows without land (or ocean) points.
inline constexpr double kZonalNoneFlag = -9999.0;
// Blanked points of the plot file's integer field.
inline constexpr std::int32_t kBlankedPoint = -9999;

// Whether v means "no value" in a field whose read declared `flag`: the flag
// itself, kMissing, or a value that is not finite. Exact comparison:
// flags are written as these very doubles.
class MissingTest {
 public:
  explicit constexpr MissingTest(double flag = kMissing) : flag_(flag) {}
  bool operator()(double v) const { return !std::isfinite(v) || v == kMissing || v == flag_; }
  double flag() const { return flag_; }

 private:
  double flag_;
};

// Points of `b` that hold no value, marked in `a` too: a[k] becomes a's flag
// wherever b[k] is missing (by `in_b`) and a[k] is not missing already. What a
// difference, an ensemble mean and a comparison of two fields rest on: a value
// computed from a missing one is missing.
void carry_missing(double* a, MissingTest in_a, const double* b, MissingTest in_b, int npts);

}  // namespace vantor
