// Continent outlines from the 96 x 48 land-sea mask, drawn over a map.
#pragma once

#include <cairo.h>

#include "plot/land_mask_file.h"
#include "plot/line_chains.h"
#include "plot/page_layout.h"

namespace vantor::plot {

// Draws the boundaries between land (codes 1 and 2) and ocean cells of the
// mask over a 96 x 48 map whose columns run in the plot file's order (the
// first column is the mask's column 49, at longitude 180).
class CoastlinePainter {
 public:
  void draw(cairo_t* cr, const Box& map, const LandMask96& mask, double unit);

 private:
  LineChains chains_;
};

}  // namespace vantor::plot
