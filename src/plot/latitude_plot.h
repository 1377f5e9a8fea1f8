// Fields that vary only with latitude (meridional transports, say), drawn as lines over latitude instead of a map.
#pragma once

#include <array>
#include <string_view>

#include <cairo.h>

#include "plot/page_layout.h"
#include "plot/panel_block.h"
#include "plot/plotted_quantity.h"
#include "plot/text_painter.h"

namespace vantor::plot {

// True when every row of `q` is constant along longitude among its points
// with a value (within a billionth of the field's largest magnitude), at
// least one row has two or more such points, and the rows do not all hold
// the same value: a field of latitude alone, which a map would only show as
// bands. A grid of one column, or a field without a value, is not one.
bool varies_only_with_latitude(const PlottedQuantity& q);

// The value of every row of such a field (the first point with a value in
// the row), with valid[j] false for a row without any.
void latitude_values(const PlottedQuantity& q, std::array<double, kMaxRows>& value,
                     std::array<bool, kMaxRows>& valid);

// Draw the field as a line over latitude in `box`: latitude across from 90S
// to 90N, the value up on an axis of its own (with `units` under the value
// labels' side). The land and ocean zonal means of the file are drawn too
// (dashed brown, dotted blue) when `with_land_ocean` and they hold values.
void draw_latitude_plot(cairo_t* cr, TextPainter& text, const Box& box, const PlottedQuantity& q,
                        const PanelBlock& b, bool with_land_ocean, std::string_view units, double unit);

}  // namespace vantor::plot
