// Weights of latitude rows taken as equal bands from the South Pole to the North Pole.
#include "stats/band_weights.h"

#include <cmath>

namespace vantor {

double band_weight(int j, std::int32_t nlon, std::int32_t nlat) {
  const double phi = (j - 0.5) * kPi / nlat - kHalfPi;
  return std::cos(phi) * kPi / (2.0 * nlon * nlat);
}

}  // namespace vantor
