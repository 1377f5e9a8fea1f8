// Filled contours and contour lines of a panel's map, drawn with cairo.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <cairo.h>

#include "plot/contour_levels.h"
#include "plot/line_chains.h"
#include "plot/page_layout.h"
#include "plot/panel_block.h"
#include "plot/plotted_quantity.h"

namespace vantor::plot {

// Draws the quantity of a panel as filled contours. Inside every cell with a
// value the quantity varies linearly between the cell's centre (its own
// value), the middles of its sides and its corners (means of the
// neighbouring cells that have values; longitudes wrap around); cells
// without a value stay blank. Each band is one path filled over the bands
// below it, so neighbouring pieces show no seams.
class MapPainter {
 public:
  // Prepare the node values of `q`; call before fill() and lines().
  void prepare(const PlottedQuantity& q);

  // Fill the bands of `lv` over `map` (page units).
  void fill(cairo_t* cr, const Box& map, const ContourLevels& lv);

  // Draw a thin line at every inner level; lines of negative levels are
  // dashed, the zero line is thicker. `unit` is the page's panel scale.
  void lines(cairo_t* cr, const Box& map, const ContourLevels& lv, double unit);

 private:
  // The nine values of cell (c, j): centre, then SW, S, SE, E, NE, N, NW, W.
  void cell_values(int c, int j, double v[9]) const;
  void add_level_region(cairo_t* cr, const Box& map, int c, int j, double t) const;
  void add_level_line(const Box& map, int c, int j, double t);

  const PlottedQuantity* q_ = nullptr;
  int nlon_ = 0;
  int nlat_ = 0;
  // Node values: corners (nlat+1 rows of nlon), west sides (nlat rows of nlon),
  // south sides (nlat+1 rows of nlon); per cell the smallest and largest of its nine.
  std::array<double, kMaxPoints + kMaxColumns> corner_{};
  std::array<double, kMaxPoints> west_{};
  std::array<double, kMaxPoints + kMaxColumns> south_{};
  std::array<double, kMaxPoints> lo_{};
  std::array<double, kMaxPoints> hi_{};
  LineChains chains_;
  // Runs of whole cells [start, end) in a row, and the row where their rectangle began.
  struct Run {
    int start, end, row;
  };
  std::vector<Run> row_, open_, next_;
};

}  // namespace vantor::plot
