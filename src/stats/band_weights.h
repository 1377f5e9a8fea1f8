// Weights of latitude rows taken as equal bands from the South Pole to the North Pole.
#pragma once

#include <cstdint>

#include "text/pi_constants.h"

namespace vantor {

// Weight of one point of row j (1-based, row 1 southernmost) of an nlon x nlat
// grid: cos of the band's centre latitude * pi / (2 nlon nlat). The weights of
// the whole grid add up to about 1.
double band_weight(int j, std::int32_t nlon, std::int32_t nlat);

}  // namespace vantor
