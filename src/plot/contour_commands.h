// The contour commands of a panel that the renderer honours (only the contour interval cint=).
#pragma once

#include <string>
#include <string_view>

namespace vantor::plot {

// What a panel's contour lines ask of the drawing.
struct ContourCommands {
  double cint = 0.0;  // contour interval; 0 when none is given
};

// Read the commands from the panel's contour lines. Honoured: "cint=" (any
// case) followed by a positive number, where blanks may follow the "=" and
// the number ends at a blank, comma or semicolon; when it occurs more than
// once the last one counts. Every other command is left alone. A cint whose
// value is not a positive number is ignored and described in `warning`.
void read_contour_commands(std::string_view line1, std::string_view line2, std::string_view line3,
                           ContourCommands& out, std::string& warning);

}  // namespace vantor::plot
