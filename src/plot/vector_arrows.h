// Arrows of a vector panel: the (U, V) field thinned to a readable density, scaled, with a reference arrow.
#pragma once

#include <string_view>
#include <vector>

#include <cairo.h>

#include "plot/page_layout.h"
#include "plot/plotted_quantity.h"
#include "plot/text_painter.h"

namespace vantor::plot {

// Arrows at least this many page units (PNG pixels) apart.
inline constexpr double kArrowSpacing = 18.0;

// One arrow in page units: centred on its grid point (x, y); (dx, dy) runs
// from its tail to its head (y grows downwards, so a northward V gives a
// negative dy).
struct Arrow {
  double x = 0.0;
  double y = 0.0;
  double dx = 0.0;
  double dy = 0.0;
  int column = 0;  // the grid point: stored column, row from the south
  int row = 0;
};

// The arrows of a map and their scale.
struct ArrowField {
  std::vector<Arrow> arrows;
  int step_lon = 1;        // an arrow at every step_lon-th column ...
  int step_lat = 1;        // ... of every step_lat-th row
  double spacing = 0.0;    // page units between neighbouring arrows (the smaller of both directions)
  double largest = 0.0;    // the largest speed among the arrows (0 when there are none)
  double scale = 0.0;      // page units per unit of speed: the largest arrow is `spacing` long
  double reference = 0.0;  // value of the reference arrow: `largest` cut to its leading digit
  double reference_length = 0.0;  // its length in page units
};

// The arrows of the components u and v (same grid) over `map`. Columns and
// rows are thinned so that arrows are at least `min_spacing` page units
// apart; the points kept are the ones half a step in from the south-west
// corner and every step from there. A point where u or v has no value gets
// no arrow.
ArrowField vector_arrows(const PlottedQuantity& u, const PlottedQuantity& v, const Box& map,
                         double min_spacing = kArrowSpacing);

// The speed sqrt(u^2 + v^2) where both components have a value.
void vector_speed(const PlottedQuantity& u, const PlottedQuantity& v, PlottedQuantity& speed);

// x cut to its leading digit (40.587 gives 40, 0.76 gives 0.7); 0 unless x > 0.
double reference_value(double x);

// Draw the arrows over the map (black with a thin white edge so that they
// read over dark and light colours alike).
void draw_arrows(cairo_t* cr, const ArrowField& a, const Box& map, double unit);

// Draw the reference arrow, with its value and `units` (in the markup of
// units) under it, starting at (x, y).
void draw_reference_arrow(cairo_t* cr, TextPainter& text, const ArrowField& a, double x, double y,
                          std::string_view units, double unit);

// The arrows of panel k of `layout` over its map, the reference arrow under
// the zonal profile with its value and units, and the word "speed" before
// the colour bar.
void draw_vector_overlay(cairo_t* cr, TextPainter& text, const PageLayout& layout, int k, const PlottedQuantity& u,
                         const PlottedQuantity& v, std::string_view units);

}  // namespace vantor::plot
