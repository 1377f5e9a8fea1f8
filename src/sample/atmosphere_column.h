// The atmosphere above each point: the 18 sigma levels and the profiles of T, Q, RH, U, V and omega.
#pragma once

#include <array>

#include "sample/sample_climate.h"

namespace vantor::sample {

inline constexpr int kLevels = 18;

// Sigma at the middle of each model layer, level 1 at the top of the
// atmosphere and level 18 next to the ground (layer interfaces 0.0, 0.008,
// 0.022, ..., 0.985, 1.0). Levels 8, 11 and 15 lie near sigma 0.25, 0.50 and 0.87.
const std::array<double, kLevels>& sigma_levels();

// Fill m.column from the month's surface fields.
void compute_columns(const SampleGrid& g, MonthState& m);

// Values at point p and level k (1..18) of month m (with its columns computed).
double column_t(const MonthState& m, std::size_t p, int k);      // K
double column_rh(const MonthState& m, std::size_t p, int k);     // fraction
double column_q(const MonthState& m, std::size_t p, int k);      // kg/kg
double column_u(const MonthState& m, std::size_t p, int k);      // m/s, eastward
double column_v(const MonthState& m, std::size_t p, int k);      // m/s, northward
double column_omega(const MonthState& m, std::size_t p, int k);  // Pa/s, downward

// Geopotential height (m) of the pressure surface `pressure` (Pa) above point (i, j).
double height_of_pressure(const SampleGrid& g, const MonthState& m, int i, int j, double pressure);

}  // namespace vantor::sample
