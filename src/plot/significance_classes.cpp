// The class map of a significance test: discrete classes drawn as fills, with a legend naming them.
#include "plot/significance_classes.h"

#include <cmath>
#include <string>

#include "core/field_names.h"

namespace vantor::plot {

// The match is relative, within 1 % of the class value: 2.5 accepts 2.475 to 2.525 and 55 accepts
// 54.45 to 55.55. The ranges do not overlap, so at most one class matches.
int significance_class_of(double v) {
  for (std::size_t k = 0; k < kSignificanceClasses.size(); ++k) {
    const double c = kSignificanceClasses[k].value;
    if (std::fabs(v - c) <= 0.01 * c) return static_cast<int>(k);
  }
  return -1;
}

// The panel must be a significance panel by its first field's name or its title. It also needs at
// least one point with a value, and every point with a value must be a class value. Points without
// a value do not decide.
bool is_significance_class_map(const PanelBlock& b, const PlottedQuantity& q) {
  const bool significance = is_significance_name(b.fields[0].name.content()) ||
                            std::string_view(b.title.content()).find("   sig:") != std::string_view::npos;
  if (!significance || q.nvalid == 0) return false;
  const int npts = q.nlon * q.nlat;
  for (int p = 0; p < npts; ++p) {
    const std::size_t i = static_cast<std::size_t>(p);
    if (q.valid[i] && significance_class_of(q.value[i]) < 0) return false;
  }
  return true;
}

void fill_significance_classes(cairo_t* cr, const Box& map, const PlottedQuantity& q) {
  cairo_save(cr);
  cairo_rectangle(cr, map.x, map.y, map.w, map.h);
  cairo_clip(cr);
  // One path per class, filled with a single call in that class's colour. The clip keeps the
  // enlarged cells inside the map box, and a class with no cells sets no colour.
  for (std::size_t k = 0; k < kSignificanceClasses.size(); ++k) {
    cairo_new_path(cr);
    bool any = false;
    for (int j = 0; j < q.nlat; ++j) {
      for (int c = 0; c < q.nlon; ++c) {
        const std::size_t i = static_cast<std::size_t>(c + q.nlon * j);
        if (!q.valid[i] || significance_class_of(q.value[i]) != static_cast<int>(k)) continue;
        // Cells a little wider than their share leave no hairline gaps between them.
        const Box cell = cell_box(map, q.nlon, q.nlat, c, j);
        cairo_rectangle(cr, cell.x, cell.y, cell.w + 0.3, cell.h + 0.3);
        any = true;
      }
    }
    if (!any) continue;
    const Rgb& col = kSignificanceClasses[k].colour;
    cairo_set_source_rgb(cr, col.r, col.g, col.b);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void draw_significance_legend(cairo_t* cr, TextPainter& text, const Box& bar, double unit) {
  // The bar is split into equal slots, one per class, each holding a swatch 2·bar.h wide followed
  // by its name.
  const double size = 9.5 * unit, w = bar.w / static_cast<double>(kSignificanceClasses.size());
  cairo_save(cr);
  // Clears any dash pattern left by the caller so the swatch outlines are solid.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_line_width(cr, 0.6 * unit);
  for (std::size_t k = 0; k < kSignificanceClasses.size(); ++k) {
    const SignificanceClass& s = kSignificanceClasses[k];
    const double x = bar.x + static_cast<double>(k) * w;
    cairo_rectangle(cr, x, bar.y, 2.0 * bar.h, bar.h);
    cairo_set_source_rgb(cr, s.colour.r, s.colour.g, s.colour.b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_stroke(cr);
    text.text(cr, x + 2.0 * bar.h + 5.0 * unit, bar.y + bar.h - 2.0 * unit, std::string(s.name),
              {size, Align::kLeft, w - 2.0 * bar.h - 8.0 * unit});
  }
  text.text(cr, bar.x, bar.y + bar.h + 3.0 * unit + size, "two-sided t test of the ensemble means; white: no data",
            {size, Align::kLeft, bar.w});
  cairo_restore(cr);
}

}  // namespace vantor::plot
