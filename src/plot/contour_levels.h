// Contour levels of a filled-contour map and the colour of each band between them.
#pragma once

#include <array>
#include <string>

#include "plot/colour_map.h"

namespace vantor::plot {

// Most colour bands of one map.
inline constexpr int kMaxBands = 64;

// Bands of equal interval between edges[0] and edges[nbands], each with its
// colour. Sequential levels are the multiples of the interval that enclose
// the values. Diverging levels are the multiples of the interval except 0,
// symmetric about 0, so that one near-white band straddles zero: values that
// are 0 or close to it (insignificant points of a significance map, for
// example) show as the neutral centre of the map.
struct ContourLevels {
  int nbands = 0;  // 0 when there is nothing to draw
  std::array<double, kMaxBands + 1> edges{};
  std::array<Rgb, kMaxBands> colours{};
  bool diverging = false;
  double interval = 0.0;
  int decimals = 0;  // decimals that write every level exactly

  // The band of v: below edges[1] band 0, at or above edges[nbands-1] the last.
  int band_of(double v) const;
  const Rgb& colour_of(double v) const { return colours[static_cast<std::size_t>(band_of(v))]; }
};

// Choose levels for values from vmin to vmax. With cint > 0 the levels are
// multiples of cint; when that would give more than kMaxBands bands the
// interval is chosen as without it and `warning` says so. Without cint the
// interval is 1, 2, 2.5 or 5 times a power of ten giving about ten bands.
// Values that are not finite (no value at all) give nbands = 0.
void choose_levels(double vmin, double vmax, bool diverging, double cint, ContourLevels& out,
                   std::string& warning);

// A level as a label: with `decimals` decimals, or in the free format when
// that would be longer than 12 characters.
std::string level_label(double v, int decimals);

// The decimals needed to write every multiple of `interval` exactly (at most 8).
int decimals_of(double interval);

// The interval 1, 2, 2.5, 5 or 10 times a power of ten that is the smallest at or above `raw`.
double nice_interval(double raw);

}  // namespace vantor::plot
