// The zonal-mean profile beside a map: all points, land and ocean against latitude.
#pragma once

#include <string>

#include <cairo.h>

#include "plot/page_layout.h"
#include "plot/panel_block.h"
#include "plot/text_painter.h"

namespace vantor::plot {

// The value axis of a profile.
struct ProfileAxis {
  double zmin = 0.0;
  double zmax = 1.0;
  int incz = 1;  // intervals between labelled ticks
  int jncz = 0;  // finer ticks per interval (0: none)
  bool empty = false;  // no row has a value: no ticks or numbers are drawn
};

// A zonal-mean value that sets no axis and is not drawn: a row without a
// value (-9999, or not finite) or a row holding the 999 that marks points
// outside a field's mask (a row of such points only).
inline bool zonal_flagged(double v) { return zonal_missing(v) || v == 999.0; }

// How one profile curve is stroked (widths and dashes in panel units) and named in its legend.
struct CurveStyle {
  double r, g, b, width;
  double dash[2];
  int ndash;
  const char* name;
};

// Sets the line of `s` on `cr` (`unit`: device units per panel unit).
void set_curve_style(cairo_t* cr, const CurveStyle& s, double unit);

// One legend entry at (x, y): a short stretch of the curve's line and its name.
void draw_legend_entry(cairo_t* cr, TextPainter& text, double x, double y, const CurveStyle& s, double size,
                       double unit);

// An axis from lo to hi: ends on whole multiples of a tick interval of 1,
// 2, 2.5 or 5 times a power of ten, about five intervals. lo == hi gives
// one interval around the value.
ProfileAxis value_axis(double lo, double hi);

// The panel's own axis, from the values of its three profiles (rows that
// are flagged never count). The axis the file gives (zmin, zmax, incz,
// jncz) is not used: the writer widens it over every zonal-mean panel of
// the page, so the panels after the first would show the range of others.
// When no row has a value the axis is empty. `warning` is cleared (no axis
// of the file is judged any more).
void profile_axis(const PanelBlock& b, ProfileAxis& axis, std::string& warning);

// Frame, ticks and labels, the three profiles (all points solid black, land
// dashed brown, ocean dotted blue; flagged rows are left out) and a
// small legend. Latitude runs up the box as on the map beside it. An empty
// axis gets its frame only.
void draw_zonal_profile(cairo_t* cr, TextPainter& text, const Box& box, const PanelBlock& b,
                        const ProfileAxis& axis, double unit);

}  // namespace vantor::plot
