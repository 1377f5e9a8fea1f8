// Continent outlines from the 96 x 48 land-sea mask, drawn over a map.
#include "plot/coastline.h"

#include <cstdint>

namespace vantor::plot {

void CoastlinePainter::draw(cairo_t* cr, const Box& map, const LandMask96& mask, double unit) {
  if (!mask.loaded) return;
  constexpr int nlon = kMaskLon, nlat = kMaskLat;
  const double cw = map.w / nlon, ch = map.h / nlat;
  // Mask column of stored column c.
  auto land = [&](int c, int j) { return mask.land((c + nlon / 2) % nlon, j); };
  auto x = [&](int c) { return map.x + c * cw; };
  auto y = [&](int j) { return map.y + map.h - j * ch; };
  auto key = [](int c, int j) { return static_cast<std::uint64_t>(c) + 1000u * static_cast<std::uint64_t>(j); };
  chains_.clear();
  for (int j = 0; j < nlat; ++j) {
    for (int c = 0; c < nlon; ++c) {
      // West side of cell (c, j), but not on the map's edge.
      if (c > 0 && land(c - 1, j) != land(c, j)) chains_.add(key(c, j), x(c), y(j), key(c, j + 1), x(c), y(j + 1));
      // South side, between this row and the one below.
      if (j > 0 && land(c, j - 1) != land(c, j))
        chains_.add(key(c, j), x(c), y(j), key(c + 1, j), x(c + 1), y(j));
    }
  }
  if (chains_.empty()) return;
  cairo_save(cr);
  cairo_new_path(cr);
  chains_.to_path(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.9 * unit);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace vantor::plot
