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

// The axis the file gives (zmin, zmax, incz intervals, jncz finer ticks per
// interval). It is taken from the values of the profiles instead, and
// `warning` says so, when it is unusable (not finite, zmax not above zmin,
// incz not between 1 and 200) or when it reaches down to -9999 while no value
// does (a row without a value took part in it). Rows without a value never
// count. When no row has a value the axis is empty, without a warning.
void profile_axis(const PanelBlock& b, ProfileAxis& axis, std::string& warning);

// Frame, ticks and labels, the three profiles (all points solid black, land
// dashed brown, ocean dotted blue; rows holding -9999 are left out) and a
// small legend. Latitude runs up the box as on the map beside it. An empty
// axis gets its frame only.
void draw_zonal_profile(cairo_t* cr, TextPainter& text, const Box& box, const PanelBlock& b,
                        const ProfileAxis& axis, double unit);

}  // namespace vantor::plot
