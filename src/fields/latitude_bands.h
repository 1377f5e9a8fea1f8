// Row geometry of equal latitude bands from the south pole, with the stored
// 15-digit constants, shared by the transports, the stress curl and the basin areas.
#pragma once

#include <cmath>

#include "text/pi_constants.h"

namespace vantor::bands {

// Earth radius (m) and its square (m^2).
inline constexpr double kRadius = 6371220.0;
inline constexpr double kRadius2 = 40592444288400.0;

// Southern and northern edge of row j (1..nlat), in radians.
inline double south_edge(int j, int nlat) { return -kHalfPi + (static_cast<double>(j - 1) * kPi) / nlat; }
inline double north_edge(int j, int nlat) { return -kHalfPi + (static_cast<double>(j) * kPi) / nlat; }

// Longitude step and latitude step, in radians.
inline double dlambda(int nlon) { return kTwoPi / nlon; }
inline double dphi(int nlat) { return kPi / nlat; }

// Area of one cell of row j on the unit sphere.
inline double unit_weight(int j, int nlon, int nlat) {
  return (std::sin(north_edge(j, nlat)) - std::sin(south_edge(j, nlat))) * dlambda(nlon);
}

// Area of one cell of row j on the earth, in square metres.
inline double cell_area(int j, int nlon, int nlat) {
  return ((std::sin(north_edge(j, nlat)) - std::sin(south_edge(j, nlat))) * dlambda(nlon)) * kRadius2;
}

}  // namespace vantor::bands
