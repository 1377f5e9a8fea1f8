// The class map of a significance test: discrete classes drawn as fills, with a legend naming them.
#pragma once

#include <array>
#include <string_view>

#include <cairo.h>

#include "plot/colour_map.h"
#include "plot/page_layout.h"
#include "plot/panel_block.h"
#include "plot/plotted_quantity.h"
#include "plot/text_painter.h"

namespace vantor::plot {

// A significance panel at a level other than 0, 2, 5 or 10 holds one of
// three class values at each point, the middle of the range of the test's
// p-value (in percent) that the point falls in:
//   2.5   t reaches the two-sided 5 % threshold,
//   7.5   t reaches the 10 % threshold but not the 5 % one,
//   55.0  t stays below the 10 % threshold.
struct SignificanceClass {
  double value;
  std::string_view name;  // as the legend writes it
  Rgb colour;
};

inline constexpr std::array<SignificanceClass, 3> kSignificanceClasses{{
    {2.5, "significant at 5 %", {0.65, 0.06, 0.15}},
    {7.5, "significant at 10 %", {0.94, 0.55, 0.42}},
    {55.0, "not significant", {0.86, 0.86, 0.86}},
}};

// The class of a value (index into kSignificanceClasses), or -1 when the
// value is none of the class values. The file's scaling to five-digit
// integers leaves a value within a few parts in ten thousand of its class.
int significance_class_of(double v);

// True for a panel that shows the classes: a significance panel (first
// field named Z... other than Z200, Z500, Z850, or "sig:" in the title)
// whose every point with a value holds a class value. A panel of the
// masked difference (levels 2, 5 and 10) holds other values and is not one.
bool is_significance_class_map(const PanelBlock& b, const PlottedQuantity& q);

// Each cell with a value filled in its class's colour; cells without a
// value stay as they are (white).
void fill_significance_classes(cairo_t* cr, const Box& map, const PlottedQuantity& q);

// The legend in place of a colour bar: a box in each class's colour and its
// name, side by side along `bar`.
void draw_significance_legend(cairo_t* cr, TextPainter& text, const Box& bar, double unit);

}  // namespace vantor::plot
