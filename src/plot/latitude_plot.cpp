// Fields that vary only with latitude (meridional transports, say), drawn as lines over latitude instead of a map.
#include "plot/latitude_plot.h"

#include <algorithm>
#include <cmath>

#include "plot/contour_levels.h"
#include "plot/zonal_profile.h"

namespace vantor::plot {

// Each row's valid points are compared with the first valid one in that row, and a single
// difference above the tolerance ends the test with false.
bool varies_only_with_latitude(const PlottedQuantity& q) {
  if (q.nlon < 2 || q.nvalid == 0) return false;
  // The tolerance scales with the larger bound magnitude, so vmin -3 and vmax 5 give 5e-9; with
  // both bounds zero it is zero, and the range test at the end then fails.
  const double tol = 1.0e-9 * std::max(std::fabs(q.vmin), std::fabs(q.vmax));
  bool two_in_a_row = false;
  for (int j = 0; j < q.nlat; ++j) {
    int n = 0;
    double first = 0.0;
    for (int c = 0; c < q.nlon; ++c) {
      const std::size_t k = static_cast<std::size_t>(c + q.nlon * j);
      if (!q.valid[k]) continue;
      if (n == 0) first = q.value[k];
      else if (std::fabs(q.value[k] - first) > tol) return false;
      ++n;
    }
    // A row with a single valid point tests nothing along longitude, so at least one row must have
    // compared two points.
    if (n >= 2) two_in_a_row = true;
  }
  // The spread check uses the field's own bounds and rejects a field that is the same everywhere.
  return two_in_a_row && q.vmax - q.vmin > tol;
}

// Only the first nlat entries of each array are written, so nlat may not exceed kMaxRows.
void latitude_values(const PlottedQuantity& q, std::array<double, kMaxRows>& value,
                     std::array<bool, kMaxRows>& valid) {
  for (int j = 0; j < q.nlat; ++j) {
    const std::size_t r = static_cast<std::size_t>(j);
    valid[r] = false;
    value[r] = 0.0;
    for (int c = 0; c < q.nlon; ++c) {
      const std::size_t k = static_cast<std::size_t>(c + q.nlon * j);
      if (!q.valid[k]) continue;
      value[r] = q.value[k];
      valid[r] = true;
      // The first valid point stands for the row; for a field accepted above, the row's other
      // points match it within the tolerance.
      break;
    }
  }
}

void draw_latitude_plot(cairo_t* cr, TextPainter& text, const Box& box, const PlottedQuantity& q,
                        const PanelBlock& b, bool with_land_ocean, std::string_view units, double unit) {
  std::array<double, kMaxRows> all{};
  std::array<bool, kMaxRows> has{};
  latitude_values(q, all, has);
  const int nlat = q.nlat;

  // The curves: the field itself, then the land and ocean means when wanted and present.
  struct Curve {
    const double* v;
    CurveStyle line;
  };
  std::array<double, kMaxRows> land{}, ocean{};
  bool any_land = false, any_ocean = false;
  // When with_land_ocean is false this loop never runs, so both arrays stay zero, both flags stay
  // false, and the land and ocean curves are hidden.
  for (int j = 0; j < nlat && with_land_ocean; ++j) {
    const std::size_t r = static_cast<std::size_t>(j);
    land[r] = b.zonfieldl[r];
    ocean[r] = b.zonfieldo[r];
    // A mean counts as present if at least one of its rows is not flagged by zonal_flagged.
    any_land = any_land || !zonal_flagged(land[r]);
    any_ocean = any_ocean || !zonal_flagged(ocean[r]);
  }
  const Curve curves[3] = {
      {all.data(), {0.0, 0.0, 0.0, 1.6, {0.0, 0.0}, 0, "all"}},
      {land.data(), {0.55, 0.32, 0.04, 1.2, {4.0, 2.0}, 2, "land"}},
      {ocean.data(), {0.13, 0.40, 0.67, 1.2, {0.5, 2.0}, 2, "ocean"}},
  };
  const bool shown[3] = {true, any_land, any_ocean};
  // Puts curve c's value at row j into v and reports whether to draw it; the field's own curve
  // uses the validity from latitude_values, and the means use zonal_flagged.
  auto point = [&](int c, int j, double& v) {
    const std::size_t r = static_cast<std::size_t>(j);
    v = curves[c].v[r];
    return c == 0 ? has[r] : !zonal_flagged(v);
  };

  double lo = 0.0, hi = 0.0;
  bool any = false;
  for (int c = 0; c < 3; ++c) {
    if (!shown[c]) continue;
    for (int j = 0; j < nlat; ++j) {
      double v;
      if (!point(c, j, v)) continue;
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
  }
  // With no drawable point nothing is drawn, not even the frame.
  if (!any) return;
  const ProfileAxis axis = value_axis(lo, hi);
  const double span = axis.zmax - axis.zmin;
  auto xl = [&](double lat) { return box.x + (lat + 90.0) / 180.0 * box.w; };
  // Row j sits at the centre of the j-th of nlat equal strips; with nlat 36, row 0 is at 0.5/36 of
  // the width, which is latitude -87.5 on xl's scale.
  auto xrow = [&](int j) { return box.x + (j + 0.5) / nlat * box.w; };
  // Page y grows downward, so zmin maps to the bottom of the box and zmax to the top.
  auto yv = [&](double v) { return box.y + box.h - (v - axis.zmin) / span * box.h; };
  const double size = 9.0 * unit;

  cairo_save(cr);
  // Clears any dash pattern left on cr so the grid is solid.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  // Grid: latitudes every 30 degrees, the value ticks, and the zero line.
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_set_line_width(cr, 0.5 * unit);
  for (int lat = -60; lat <= 60; lat += 30) {
    cairo_move_to(cr, xl(lat), box.y);
    cairo_line_to(cr, xl(lat), box.y + box.h);
  }
  // g is the step between value ticks, with incz intervals from zmin to zmax.
  const double g = span / axis.incz;
  for (int k = 1; k < axis.incz; ++k) {
    cairo_move_to(cr, box.x, yv(axis.zmin + k * g));
    cairo_line_to(cr, box.x + box.w, yv(axis.zmin + k * g));
  }
  cairo_stroke(cr);
  // The zero line is drawn only when zero lies strictly inside the axis.
  if (axis.zmin < 0.0 && axis.zmax > 0.0) {
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_set_line_width(cr, 0.8 * unit);
    cairo_move_to(cr, box.x, yv(0.0));
    cairo_line_to(cr, box.x + box.w, yv(0.0));
    cairo_stroke(cr);
  }

  // Frame, ticks and labels.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.8 * unit);
  cairo_rectangle(cr, box.x, box.y, box.w, box.h);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.6 * unit);
  for (int lat = -90; lat <= 90; lat += 30) {
    cairo_move_to(cr, xl(lat), box.y + box.h);
    cairo_line_to(cr, xl(lat), box.y + box.h + 4.0 * unit);
    cairo_stroke(cr);
    const std::string label = lat == 0 ? "EQ" : std::to_string(std::abs(lat)) + (lat < 0 ? "S" : "N");
    text.text(cr, xl(lat), box.y + box.h + 6.0 * unit + size, label, {size, Align::kCentre});
  }
  const int decimals = std::min(decimals_of(g), 6);
  // This labels about six ticks and always the top one; incz 13 gives every third tick, so labels
  // fall at k = 0, 3, 6, 9, 12 and 13.
  const int label_every = std::max(1, (axis.incz + 5) / 6);
  for (int k = 0; k <= axis.incz; ++k) {
    const double y = yv(axis.zmin + k * g);
    cairo_move_to(cr, box.x - 4.0 * unit, y);
    cairo_line_to(cr, box.x, y);
    cairo_stroke(cr);
    if (k % label_every == 0 || k == axis.incz)
      text.text(cr, box.x - 6.0 * unit, y + 0.35 * size, level_label(axis.zmin + k * g, decimals),
                {size, Align::kRight});
  }

  // The curves, clipped to the frame.
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.w, box.h);
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int c = 0; c < 3; ++c) {
    if (!shown[c]) continue;
    const Curve& s = curves[c];
    cairo_new_path(cr);
    // down marks that the current run has a point; a row without one lifts the pen so gaps are not
    // bridged, and a lone valid row between gaps only moves the pen and draws nothing.
    bool down = false;
    for (int j = 0; j < nlat; ++j) {
      double v;
      if (!point(c, j, v)) {
        down = false;
        continue;
      }
      if (down) cairo_line_to(cr, xrow(j), yv(v));
      else cairo_move_to(cr, xrow(j), yv(v));
      down = true;
    }
    set_curve_style(cr, s.line, unit);
    cairo_stroke(cr);
  }
  cairo_restore(cr);

  // Units and a legend under the latitude labels.
  const double ly = box.y + box.h + 6.0 * unit + size + 16.0 * unit;
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  // The units sit right-aligned at the box's right edge, on the legend's line.
  if (!units.empty()) text.markup(cr, box.x + box.w, ly, units, size, Align::kRight);
  double lx = box.x;
  for (int c = 0; c < 3; ++c) {
    // The field's own entry is left out when it is the only curve shown; entries step 60 units
    // right from the box's left edge.
    if (!shown[c] || (c == 0 && !shown[1] && !shown[2])) continue;
    draw_legend_entry(cr, text, lx, ly, curves[c].line, size, unit);
    lx += 60.0 * unit;
  }
  cairo_restore(cr);
}

}  // namespace vantor::plot
