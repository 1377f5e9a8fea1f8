// The zonal-mean profile beside a map: all points, land and ocean against latitude.
#include "plot/zonal_profile.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "plot/contour_levels.h"

namespace vantor::plot {

// Step comes from nice_interval of a fifth of the range, which aims at about five intervals. When
// hi does not exceed lo, the step is a fifth of |lo| instead, with 1 as its floor. Worked case, if
// the step comes out as 5 for lo -3 and hi 27: zmin = floor(-0.6)·5 = -5, zmax = ceil(5.4)·5 = 30,
// and incz = 7.
ProfileAxis value_axis(double lo, double hi) {
  ProfileAxis axis;
  // Halving each end before subtracting keeps hi - lo from overflowing when the ends are huge and
  // of opposite sign.
  const double step = nice_interval(hi > lo ? (hi / 2.0 - lo / 2.0) / 2.5 : std::max(std::fabs(lo), 1.0) / 5.0);
  axis.zmin = std::floor(lo / step) * step;
  axis.zmax = std::ceil(hi / step) * step;
  // Catches ends that collapse together, and NaN. For lo = hi = 10 the step is 2, and both floor
  // and ceil give 10, so zmax is pushed to 12.
  if (!(axis.zmax > axis.zmin)) axis.zmax = axis.zmin + step;
  // Rounding absorbs floating error in the quotient, and the clamp keeps the tick loop between 1
  // and 200 intervals.
  axis.incz = std::clamp(static_cast<int>(std::lround((axis.zmax - axis.zmin) / step)), 1, 200);
  axis.jncz = 0;
  axis.empty = false;
  return axis;
}

// Scans every row of all three columns, skipping flagged ones. The first accepted value seeds lo
// and hi through `any`; later values widen them.
void profile_axis(const PanelBlock& b, ProfileAxis& axis, std::string& warning) {
  warning.clear();
  double lo = 0.0, hi = 0.0;
  bool any = false;
  for (const auto* col : {&b.zonfield, &b.zonfieldl, &b.zonfieldo}) {
    for (int j = 0; j < b.nlat; ++j) {
      const double v = (*col)[static_cast<std::size_t>(j)];
      if (zonal_flagged(v)) continue;
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
  }
  // Fields in declaration order: zmin 0, zmax 1, one interval, no fine ticks, and marked empty.
  axis = any ? value_axis(lo, hi) : ProfileAxis{0.0, 1.0, 1, 0, true};
}

void draw_zonal_profile(cairo_t* cr, TextPainter& text, const Box& box, const PanelBlock& b,
                        const ProfileAxis& axis, double unit) {
  const double size = 8.5 * unit;
  const double span = axis.zmax - axis.zmin;
  // Linear map from value to x. span is never zero here, because value_axis keeps zmax above zmin
  // and the empty axis spans 1.
  auto xv = [&](double v) { return box.x + (v - axis.zmin) / span * box.w; };
  // Row j sits at the middle of its band, with row 0 at the bottom. With nlat 48, row 0 lies
  // 0.5/48 of the height above the lower edge.
  auto yrow = [&](int j) { return box.y + box.h - (j + 0.5) / b.nlat * box.h; };

  cairo_save(cr);
  // Any dash left on cr would break the grid and frame, so it is cleared inside the save matched
  // at the final restore.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  // Latitude lines every 30 degrees and the zero line.
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_set_line_width(cr, 0.5 * unit);
  for (int lat = -60; lat <= 60; lat += 30) {
    // Maps -90..90 onto bottom..top, so latitude 0 falls at the middle of the box.
    const double y = box.y + box.h - (lat + 90.0) / 180.0 * box.h;
    cairo_move_to(cr, box.x, y);
    cairo_line_to(cr, box.x + box.w, y);
  }
  // The zero line is drawn only when 0 lies strictly inside the axis. It shares the grey stroke
  // below with the latitude lines.
  if (!axis.empty && axis.zmin < 0.0 && axis.zmax > 0.0) {
    cairo_move_to(cr, xv(0.0), box.y);
    cairo_line_to(cr, xv(0.0), box.y + box.h);
  }
  cairo_stroke(cr);

  // Frame and ticks.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.8 * unit);
  cairo_rectangle(cr, box.x, box.y, box.w, box.h);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.6 * unit);
  const double g = span / axis.incz;
  // This is ceil(incz / 5). For incz 12 it gives 3, so labels fall at k = 0, 3, 6, 9 and 12.
  const int label_every = std::max(1, (axis.incz + 4) / 5);
  const int decimals = std::min(decimals_of(g), 6);
  // An empty axis skips every tick and label, leaving just the frame.
  for (int k = 0; k <= axis.incz && !axis.empty; ++k) {
    const double x = xv(axis.zmin + k * g);
    cairo_move_to(cr, x, box.y + box.h);
    cairo_line_to(cr, x, box.y + box.h + 4.0 * unit);
    // Fine ticks are skipped after the last major tick, and when there would be more than 100 of
    // them in all.
    if (axis.jncz > 0 && k < axis.incz && axis.incz * axis.jncz <= 100) {
      for (int m = 1; m < axis.jncz; ++m) {
        const double xm = xv(axis.zmin + (k + static_cast<double>(m) / axis.jncz) * g);
        cairo_move_to(cr, xm, box.y + box.h);
        cairo_line_to(cr, xm, box.y + box.h + 2.0 * unit);
      }
    }
    cairo_stroke(cr);
    if (k % label_every == 0 || k == axis.incz)
      text.text(cr, x, box.y + box.h + 4.0 * unit + size, level_label(axis.zmin + k * g, decimals),
                {size, Align::kCentre});
  }

  // The profiles.
  struct Style {
    // Only the first nlat entries are read.
    const std::array<double, kMaxRows>* values;
    CurveStyle line;
  };
  // Entries follow CurveStyle's order (r, g, b, width, dash, ndash, name). ndash 0 makes the
  // all-points curve solid.
  const Style styles[3] = {
      {&b.zonfield, {0.0, 0.0, 0.0, 1.4, {0.0, 0.0}, 0, "all"}},
      {&b.zonfieldl, {0.55, 0.32, 0.04, 1.1, {4.0, 2.0}, 2, "land"}},
      {&b.zonfieldo, {0.13, 0.40, 0.67, 1.1, {0.5, 2.0}, 2, "ocean"}},
  };
  // This inner save holds the clip to the box. The restore after the curves drops it again so the
  // legend below the box is not clipped away.
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.w, box.h);
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Style& s : styles) {
    cairo_new_path(cr);
    bool down = false;
    for (int j = 0; j < b.nlat; ++j) {
      const double v = (*s.values)[static_cast<std::size_t>(j)];
      // A flagged row lifts the pen, so the next valid row starts a new subpath with move_to
      // instead of bridging the gap.
      if (zonal_flagged(v)) {
        down = false;
        continue;
      }
      // Far-off values are drawn towards them but kept to a sane coordinate.
      const double x = std::clamp(xv(v), box.x - box.w, box.x + 2.0 * box.w);
      if (down) cairo_line_to(cr, x, yrow(j));
      else cairo_move_to(cr, x, yrow(j));
      down = true;
    }
    // Cairo reads line settings when stroking, so setting the style after building the path is
    // enough.
    set_curve_style(cr, s.line, unit);
    cairo_stroke(cr);
  }
  cairo_restore(cr);

  // Legend under the axis labels.
  const double ly = box.y + box.h + 4.0 * unit + size + 12.0 * unit;
  double lx = box.x;
  for (const Style& s : styles) {
    draw_legend_entry(cr, text, lx, ly, s.line, size, unit);
    lx += 58.0 * unit;
  }
  cairo_restore(cr);
}

// Dash lengths and width are scaled by unit; with ndash 0, cairo draws no dashes.
void set_curve_style(cairo_t* cr, const CurveStyle& s, double unit) {
  const double dash[2] = {s.dash[0] * unit, s.dash[1] * unit};
  cairo_set_dash(cr, dash, s.ndash, 0.0);
  // Short dashes under one unit, such as the ocean's 0.5, get round caps so they show as dots.
  cairo_set_line_cap(cr, s.ndash > 0 && s.dash[0] < 1.0 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_source_rgb(cr, s.r, s.g, s.b);
  cairo_set_line_width(cr, s.width * unit);
}

void draw_legend_entry(cairo_t* cr, TextPainter& text, double x, double y, const CurveStyle& s, double size,
                       double unit) {
  set_curve_style(cr, s, unit);
  // The sample line sits 0.3 of the text size above the baseline, level with the middle of the
  // name.
  cairo_move_to(cr, x, y - 0.3 * size);
  cairo_line_to(cr, x + 16.0 * unit, y - 0.3 * size);
  cairo_stroke(cr);
  // The curve colour is still set, so it is reset to black before the name is written.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  text.text(cr, x + 19.0 * unit, y, s.name, {size, Align::kLeft});
}

}  // namespace vantor::plot
