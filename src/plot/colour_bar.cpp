// The colour bar under a map: one box per band, the levels between them, and the units.
#include "plot/colour_bar.h"

#include <cmath>

#include "text/fixed_text.h"

namespace vantor::plot {

void draw_colour_bar(cairo_t* cr, TextPainter& text, const Box& bar, const ContourLevels& lv,
                     std::string_view units, double unit) {
  const double size = 9.5 * unit;
  cairo_save(cr);
  if (lv.nbands == 0) {
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    text.text(cr, bar.x, bar.y + bar.h, "no values to draw", {size, Align::kLeft});
    cairo_restore(cr);
    return;
  }
  const double w = bar.w / lv.nbands;
  for (int k = 0; k < lv.nbands; ++k) {
    const Rgb& c = lv.colours[static_cast<std::size_t>(k)];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    // Slightly overlapping boxes leave no hairline gaps between them.
    cairo_rectangle(cr, bar.x + k * w, bar.y, w + (k + 1 < lv.nbands ? 0.5 * unit : 0.0), bar.h);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.6 * unit);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
  cairo_stroke(cr);

  // Label the inner levels; the outer edges only when there are few bands.
  // With many levels only the multiples of 2, 3 or 4 intervals are labelled.
  const int inner = lv.nbands - 1;
  const int every = inner <= 12 ? 1 : (inner <= 24 ? 2 : (inner <= 36 ? 3 : 4));
  const bool ends = lv.nbands <= 4;
  for (int e = ends ? 0 : 1; e <= (ends ? lv.nbands : inner); ++e) {
    const double steps = lv.interval > 0.0 ? lv.edges[static_cast<std::size_t>(e)] / lv.interval : 0.0;
    if (every > 1 && std::llround(steps) % every != 0) continue;
    const double x = bar.x + e * w;
    cairo_move_to(cr, x, bar.y + bar.h);
    cairo_line_to(cr, x, bar.y + bar.h + 3.0 * unit);
    cairo_stroke(cr);
    text.text(cr, x, bar.y + bar.h + 3.0 * unit + size, level_label(lv.edges[static_cast<std::size_t>(e)], lv.decimals),
              {size, Align::kCentre});
  }
  if (!is_blank(units)) text.markup(cr, bar.x + bar.w + 6.0 * unit, bar.y + bar.h - 2.0 * unit, units, 10.5 * unit, Align::kLeft);
  cairo_restore(cr);
}

}  // namespace vantor::plot
