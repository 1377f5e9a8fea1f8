// The grids of the sample set and their surface: mask codes, land fraction, topography.
#pragma once

#include <cstdint>
#include <vector>

#include "sample/standard_mask.h"

namespace vantor::sample {

// One longitude-latitude grid with its surface, in field order (longitude
// fastest, eastward from the first column east of 0; rows south to north).
struct SampleGrid {
  int nlon = 0;
  int nlat = 0;
  std::vector<double> lon;        // cell centres, degrees east
  std::vector<double> lat;        // cell centres, degrees north, south first
  std::vector<double> weight;     // latitude weights, summing to 2
  std::vector<std::uint8_t> code; // 0 ocean, 1 land, 2 land ice
  std::vector<double> land;       // smooth land fraction 0..1
  std::vector<double> inland;     // land fraction over a wide neighbourhood: 1 deep inside continents
  std::vector<double> topo;       // model (smoothed) topography, m
  std::vector<double> topo_raw;   // unsmoothed topography, m

  int points() const { return nlon * nlat; }
  std::size_t index(int i, int j) const { return static_cast<std::size_t>(i + nlon * j); }  // 0-based
};

// The 96 x 48 standard grid (Gaussian latitudes of order 48) with the mask's
// codes, a smoothed land fraction and a topography built from the codes:
// mountain ranges on land, ice domes rising away from the ice-sheet edges.
SampleGrid standard_grid(const StandardMask& mask);

// Another grid (latitudes by the grid catalogue's rule for `nlat`): codes
// from the nearest standard-grid cell, land fraction and topography
// interpolated bilinearly from the standard grid.
SampleGrid derived_grid(const SampleGrid& standard, int nlon, int nlat);

// A grid of any cell centres, its surface taken from the standard grid as
// derived_grid does: `lon` eastward from the first centre at or east of 0,
// `lat` south first (degrees), `weight` the rows' latitude weights (summing to 2).
SampleGrid grid_from_standard(const SampleGrid& standard, std::vector<double> lon, std::vector<double> lat,
                              std::vector<double> weight);

// Bilinear interpolation from the standard grid onto another grid, its
// weights worked out once: longitudes periodic, latitudes beyond the first
// and last rows taking the end rows' values.
class StandardInterpolation {
 public:
  StandardInterpolation(const SampleGrid& standard, const SampleGrid& target);
  // Field f of the standard grid at point (i, j) of the target grid (0-based).
  double at(const std::vector<double>& f, int i, int j) const;

 private:
  const SampleGrid& s_;
  std::vector<int> i0_, j0_;
  std::vector<double> wi_, wj_;
};

// Signed longitude difference a - b folded into -180..180 degrees.
double lon_diff(double a, double b);

}  // namespace vantor::sample
