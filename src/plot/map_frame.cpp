// The frame of a map: its border, longitude and latitude ticks and their labels.
#include "plot/map_frame.h"

#include <cmath>
#include <string>

namespace vantor::plot {

// nlon/2 is integer division, so nlon 72 gives 360*36/72 - 360 = -180 and nlon 5 gives 144 - 360 =
// -216.
double map_west_edge(int nlon) { return 360.0 * (nlon / 2) / nlon - 360.0; }

namespace {

std::string longitude_label(double lon) {
  long long l = std::llround(lon);
  // Rounds, then brings the value into (-180, 180], so 200 becomes 160W and -180 becomes 180.
  l = ((l % 360) + 360) % 360;
  if (l > 180) l -= 360;
  if (l == 0) return "0";
  if (l == 180) return "180";
  return std::to_string(l < 0 ? -l : l) + (l < 0 ? "W" : "E");
}

std::string latitude_label(int lat) {
  if (lat == 0) return "EQ";
  return std::to_string(lat < 0 ? -lat : lat) + (lat < 0 ? "S" : "N");
}

}  // namespace

void draw_map_frame(cairo_t* cr, TextPainter& text, const Box& map, int nlon, double unit) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_line_width(cr, 0.8 * unit);
  cairo_rectangle(cr, map.x, map.y, map.w, map.h);
  cairo_stroke(cr);

  const double tick = 4.0 * unit, size = 9.5 * unit;
  const double west = map_west_edge(nlon);
  cairo_set_line_width(cr, 0.6 * unit);
  // Runs from the first multiple of 60 at or east of the west edge through the east edge
  // inclusive; the 1e-9 slack keeps edges that fall on a multiple, so a west edge of -180 puts 180
  // at both ends.
  for (double lon = std::ceil(west / 60.0 - 1.0e-9) * 60.0; lon <= west + 360.0 + 1.0e-9; lon += 60.0) {
    const double x = map.x + (lon - west) / 360.0 * map.w;
    cairo_move_to(cr, x, map.y + map.h);
    cairo_line_to(cr, x, map.y + map.h + tick);
    cairo_stroke(cr);
    text.text(cr, x, map.y + map.h + tick + size, longitude_label(lon), {size, Align::kCentre});
  }
  for (int lat = -90; lat <= 90; lat += 30) {
    // 90N is at the top of the box and 90S at the bottom.
    const double y = map.y + map.h - (lat + 90.0) / 180.0 * map.h;
    cairo_move_to(cr, map.x - tick, y);
    cairo_line_to(cr, map.x, y);
    cairo_stroke(cr);
    // The label is right-aligned left of the tick, with its baseline dropped by 0.35 of the text
    // size.
    text.text(cr, map.x - tick - 2.0 * unit, y + 0.35 * size, latitude_label(lat), {size, Align::kRight});
  }
  cairo_restore(cr);
}

}  // namespace vantor::plot
