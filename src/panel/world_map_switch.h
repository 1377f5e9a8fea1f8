// Contour lines 3 to 11 of a panel joined into one line, with the world-map switch.
#pragma once

#include <array>

#include "core/request.h"
#include "text/fixed_text.h"

namespace vantor {

using ContourLine1000 = FixedText<1000>;

// CONTMP: the non-blank lines among contour lines 3..11, separated by two
// blanks; then, unless "iworld" occurs in it, "iworld=" and 101 + (|irun| -
// 1) / 10 (%3d) two blanks after the last non-blank character.
void join_contours(const std::array<Expr200, kContourLines>& contour, int irun, ContourLine1000& contmp);

}  // namespace vantor
