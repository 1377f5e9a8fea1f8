// Scaling a panel field to the plot file's whole numbers, and blanking points by field name.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/missing_flags.h"
#include "text/arrays.h"

namespace vantor {

// The plotting program's blank in the integer field.
inline constexpr std::int32_t kPlotBlank = -9999;

// iarr(i) = s * arr(i) rounded (halves away from zero), with s = 999.4 / amax
// (truncated to a whole number when above 1; 1 when amax is 0). Points
// without a value (`missing`: the read's flag, a failed read, an infinity or
// a NaN) take no part in amax and become kPlotBlank. Returns s.
double scale_to_integers(const double* arr, int npts, std::int32_t* iarr, MissingTest missing = MissingTest());

// The rules by field name: LMASK and ORO shrink s by 0.999; names of land
// quantities blank the ocean, names of ocean quantities blank the land, and
// TOCNDIF blanks land points and zero values.
void blank_by_name(std::string_view name, const double* arr, const LandMask& imap, int npts, std::int32_t* iarr,
                   double& s);

}  // namespace vantor
