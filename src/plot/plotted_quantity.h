// The plotted quantity of a panel: its field= expression evaluated over the panel's fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "plot/panel_block.h"

namespace vantor::plot {

// The quantity at every grid point, in the file's order (rows south to
// north, columns as stored). A point has no value where a field the
// expression reads is blank there, or where the expression gives no finite
// number (for example a division by zero).
struct PlottedQuantity {
  int nlon = 0;
  int nlat = 0;
  std::array<double, kMaxPoints> value{};
  std::array<std::uint8_t, kMaxPoints> valid{};
  int nvalid = 0;
  int nonfinite = 0;  // points whose fields had values but the expression none
  double vmin = 0.0;  // range over the points with a value
  double vmax = 0.0;
};

// Compile the panel's expression over the names of its fields. Fatal, naming
// the file, line, page and panel, when the expression cannot be evaluated.
void compile_plotted(PanelBlock& b, const std::string& path, int page, int panel);

// Evaluate the compiled expression at every point of the panel's grid.
void evaluate_plotted(const PanelBlock& b, PlottedQuantity& out);

}  // namespace vantor::plot
