// Weights of latitude rows taken as equal bands from the South Pole to the North Pole.
#pragma once

#include <cstdint>

namespace vantor {

// The value of pi, and of pi/2, the area weights are computed with.
inline constexpr double kBandPi = 3.14159265358979;
inline constexpr double kBandPiHalf = 1.570796326794895;

// Weight of one point of row j (1-based, row 1 southernmost) of an nlon x nlat
// grid: cos of the band's centre latitude * pi / (2 nlon nlat). The weights of
// the whole grid add up to about 1.
double band_weight(int j, std::int32_t nlon, std::int32_t nlat);

}  // namespace vantor
