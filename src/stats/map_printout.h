// A field printed as a map-shaped table of whole numbers, west of 180 first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_file.h"

namespace vantor {

// A field on its own grid: nlon x nlat values, longitude fastest, with the
// longitudes and latitudes of its points in radians.
struct GriddedField {
  std::span<const double> values;
  std::span<const double> lon;
  std::span<const double> lat;
  std::int32_t nlon;
  std::int32_t nlat;
};

// How a printed map is headed and which whole number marks an empty cell.
// Only `mode` 2 (numeric cells) exists.
struct MapHeading {
  std::string_view label;  // 8 characters
  std::string_view title;
  std::int32_t missing;
  std::int32_t mode = 2;
};

class MapPrintout {
 public:
  static constexpr int kMaxLon = 360;
  static constexpr int kMaxLat = 180;

  MapPrintout();

  // Writes `f` to `out`: a line with the label (8
  // characters), nlon and nlat (%8d), 8 blanks and the title; an empty line; the
  // print-order longitudes in degrees (%5d after 8 blanks); an empty line; then
  // one line per row from nlat down to 1: latitude (%5.1f), 3 blanks and the
  // cells of columns nlon/2+1..nlon, 1..nlon/2. A cell is the value rounded to
  // a whole number (%5d), five blanks for the heading's missing code, " ****"
  // outside -9999..99999. Throws Fatal for another mode, a grid beyond
  // 360 x 180 or arrays shorter than the grid.
  void printasc(const GriddedField& f, const MapHeading& heading, TextFile& out);

  // Scratch of the last call: longitudes in print order and latitudes, in
  // degrees, and the 5-character cells (CARR(k, j) at CARR[(k-1) + 360*(j-1)]).
  std::array<double, kMaxLon> ALONO{};
  std::array<double, kMaxLat> ALATO{};
  std::vector<std::array<char, 5>> CARR;
};

}  // namespace vantor
