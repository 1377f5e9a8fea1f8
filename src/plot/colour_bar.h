// The colour bar under a map: one box per band, the levels between them, and the units.
#pragma once

#include <string_view>

#include <cairo.h>

#include "plot/contour_levels.h"
#include "plot/page_layout.h"
#include "plot/text_painter.h"

namespace vantor::plot {

// Boxes of equal width for the bands, left (lowest) to right, labelled with
// the levels at their borders (every second or third level when there are
// many), and the units in their markup to the right. Without bands it says
// that the map has no values.
void draw_colour_bar(cairo_t* cr, TextPainter& text, const Box& bar, const ContourLevels& lv,
                     std::string_view units, double unit);

}  // namespace vantor::plot
