// Arrows of a vector panel: the (U, V) field thinned to a readable density, scaled, with a reference arrow.
#include "plot/vector_arrows.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plot/contour_levels.h"

namespace vantor::plot {

// speed.valid and speed.value must already hold u.nlon * u.nlat entries; they are written, not
// resized. When the grids differ every cell is invalid and nvalid stays 0.
void vector_speed(const PlottedQuantity& u, const PlottedQuantity& v, PlottedQuantity& speed) {
  speed.nlon = u.nlon;
  speed.nlat = u.nlat;
  speed.nvalid = 0;
  speed.nonfinite = 0;
  speed.vmin = speed.vmax = 0.0;
  const bool same_grid = u.nlon == v.nlon && u.nlat == v.nlat;
  const int npts = u.nlon * u.nlat;
  for (int p = 0; p < npts; ++p) {
    const std::size_t i = static_cast<std::size_t>(p);
    const bool ok = same_grid && u.valid[i] && v.valid[i];
    const double s = ok ? std::hypot(u.value[i], v.value[i]) : 0.0;
    speed.valid[i] = ok && std::isfinite(s) ? 1 : 0;
    speed.value[i] = speed.valid[i] ? s : 0.0;
    if (!speed.valid[i]) continue;
    // vmin and vmax start from the first valid speed; with none both stay 0.
    if (speed.nvalid == 0 || s < speed.vmin) speed.vmin = s;
    if (speed.nvalid == 0 || s > speed.vmax) speed.vmax = s;
    ++speed.nvalid;
  }
}

double reference_value(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) return 0.0;
  // Traces: 40.587 gives p 10 and d 4, so 40; 0.76 gives p 0.1 and d 7, so 0.7.
  double p = std::pow(10.0, std::floor(std::log10(x)));
  // The leading digit, with a margin for the rounding of the power and the quotient.
  double d = std::floor(x / p * (1.0 + 1.0e-9));
  // If p came out one power too large, d is below 1 and is taken again one power down; min(d, 9)
  // caps the opposite case, where d reaches 10.
  if (d < 1.0) {
    p /= 10.0;
    d = std::floor(x / p * (1.0 + 1.0e-9));
  }
  return std::min(d, 9.0) * p;
}

ArrowField vector_arrows(const PlottedQuantity& u, const PlottedQuantity& v, const Box& map, double min_spacing) {
  ArrowField a;
  if (u.nlon < 1 || u.nlat < 1 || u.nlon != v.nlon || u.nlat != v.nlat) return a;
  const double cw = map.w / u.nlon, ch = map.h / u.nlat;
  // Cells needed to span min_spacing: map 360 wide over 144 columns gives cw 2.5, and 18 / 2.5 =
  // 7.2 gives step 8; the 1e-9 keeps an exact 7.0 from rising to 8.
  a.step_lon = std::max(1, static_cast<int>(std::ceil(min_spacing / cw - 1.0e-9)));
  a.step_lat = std::max(1, static_cast<int>(std::ceil(min_spacing / ch - 1.0e-9)));
  // The smaller of the two spacings, so the longest arrow fits between neighbours in the tighter
  // direction.
  a.spacing = std::min(a.step_lon * cw, a.step_lat * ch);
  // Half a step in: step 8 keeps columns 4, 12, 20 and so on; step 1 keeps all.
  for (int j = a.step_lat / 2; j < u.nlat; j += a.step_lat) {
    for (int c = a.step_lon / 2; c < u.nlon; c += a.step_lon) {
      const std::size_t k = static_cast<std::size_t>(c + u.nlon * j);
      if (!u.valid[k] || !v.valid[k]) continue;
      const Box cell = cell_box(map, u.nlon, u.nlat, c, j);
      // V is negated because page y grows downwards; dx and dy hold speeds until they are scaled
      // below.
      a.arrows.push_back({cell.x + 0.5 * cell.w, cell.y + 0.5 * cell.h, u.value[k], -v.value[k], c, j});
      a.largest = std::max(a.largest, std::hypot(u.value[k], v.value[k]));
    }
  }
  // With no arrows, all-zero speeds or a non-finite largest, scale and reference stay 0, so
  // draw_reference_arrow draws nothing.
  if (!(a.largest > 0.0) || !std::isfinite(a.largest)) {
    // Calm everywhere (or nothing to draw): the arrows have no length.
    a.largest = 0.0;
    for (Arrow& r : a.arrows) r.dx = r.dy = 0.0;
    return a;
  }
  // For example spacing 20 and largest 40.587 give scale about 0.493, and reference 40 is then
  // about 19.7 units long.
  a.scale = a.spacing / a.largest;
  for (Arrow& r : a.arrows) {
    r.dx *= a.scale;
    r.dy *= a.scale;
  }
  a.reference = reference_value(a.largest);
  a.reference_length = a.reference * a.scale;
  return a;
}

namespace {

// The path of one arrow from (x0, y0) to (x1, y1): the shaft, then the head
// as a closed triangle. Nothing for an arrow too short to see.
void arrow_path(cairo_t* cr, double x0, double y0, double x1, double y1, double unit) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len = std::hypot(dx, dy);
  if (len < 1.0 * unit) return;
  const double ux = dx / len, uy = dy / len;
  // The head is 30% of the length, at most 4 units, and its half-width is 40% of that; (-uy, ux)
  // is the perpendicular used for its two corners.
  const double head = std::min(0.3 * len, 4.0 * unit), half = 0.4 * head;
  const double bx = x1 - ux * head, by = y1 - uy * head;
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, bx, by);
  // The head starts a new subpath at the tip so the shaft stays open while the triangle closes.
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, bx - uy * half, by + ux * half);
  cairo_line_to(cr, bx + uy * half, by - ux * half);
  cairo_close_path(cr);
}

// Works on the current path: both strokes keep it, the wider white one first so the black shows on
// top, and the fill then draws the closed heads solid and clears the path.
void stroke_arrows(cairo_t* cr, double unit) {
  // A white edge first, then the black arrow over it.
  cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.7);
  cairo_set_line_width(cr, 1.6 * unit);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.8 * unit);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);
}

}  // namespace

void draw_arrows(cairo_t* cr, const ArrowField& a, const Box& map, double unit) {
  if (a.arrows.empty()) return;
  cairo_save(cr);
  // The clip keeps arrows at the edge from spilling past the map.
  cairo_rectangle(cr, map.x, map.y, map.w, map.h);
  cairo_clip(cr);
  // Solid lines whatever dash the caller set; cairo_restore returns the caller's settings
  // afterwards.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_new_path(cr);
  for (const Arrow& r : a.arrows)
    arrow_path(cr, r.x - 0.5 * r.dx, r.y - 0.5 * r.dy, r.x + 0.5 * r.dx, r.y + 0.5 * r.dy, unit);
  stroke_arrows(cr, unit);
  cairo_restore(cr);
}

void draw_reference_arrow(cairo_t* cr, TextPainter& text, const ArrowField& a, double x, double y,
                          std::string_view units, double unit) {
  if (!(a.reference > 0.0)) return;
  cairo_save(cr);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_new_path(cr);
  arrow_path(cr, x, y, x + a.reference_length, y, unit);
  stroke_arrows(cr, unit);
  const double size = 9.5 * unit;
  std::string label = level_label(a.reference, decimals_of(a.reference));
  // A trailing blank separates the value from the units, and it is counted in w.
  if (!units.empty()) label += ' ';
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  // The label is measured so the units start just after it at the same baseline.
  const double w = text.markup_width(cr, label, size);
  text.text(cr, x, y + 4.0 * unit + size, label, {size, Align::kLeft});
  if (!units.empty()) text.markup(cr, x + w, y + 4.0 * unit + size, units, size, Align::kLeft);
  cairo_restore(cr);
}

void draw_vector_overlay(cairo_t* cr, TextPainter& text, const PageLayout& layout, int k, const PlottedQuantity& u,
                         const PlottedQuantity& v, std::string_view units) {
  const double unit = layout.scale();
  const Box map = layout.map(k), bar = layout.colour_bar(k), profile = layout.profile(k);
  // About 14 panel units apart, never closer than the readable minimum.
  const ArrowField a = vector_arrows(u, v, map, std::max(kArrowSpacing, 14.0 * unit));
  draw_arrows(cr, a, map, unit);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  text.text(cr, bar.x - 4.0 * unit, bar.y + bar.h - 2.0 * unit, "speed", {9.5 * unit, Align::kRight});
  cairo_restore(cr);
  // The reference arrow starts 8 units right of the profile's left edge, at the colour bar's
  // vertical middle.
  draw_reference_arrow(cr, text, a, profile.x + 8.0 * unit, bar.y + 0.5 * bar.h, units, unit);
}

}  // namespace vantor::plot
