// The grid catalogue: latitudes, weights, longitudes and cell edges of a grid known by its sizes.
#pragma once

#include "text/pi_constants.h"

namespace vantor {

// Largest grids the catalogue describes.
inline constexpr int kMaxGridLon = 720;
inline constexpr int kMaxGridLat = 360;

// Latitudes phi[0..m) in radians, south to north, and their weights w[0..m),
// normalised to sum to 2. Gaussian latitudes for m = 40 and 48 (Gauss
// weights) and m = 64 (band areas), a regular grid with both poles for m = 73
// (polar caps at the ends), a regular grid without poles otherwise.
void grid_latitudes(int m, double* phi, double* w);

// Longitude centres lam[0..n) and edges b[0..n] (n + 1 values), eastward from
// longitude 0. With `first_on_zero` the first column is centred on longitude
// 0 and its cell starts at 0, covering only its eastern half.
void grid_longitudes(int n, bool first_on_zero, double* lam, double* b);

// Sine-latitude edges s[0..m] (m + 1 values, s[0] = -1, s[m] = 1) between the
// latitudes phi[0..m): the mean of the neighbours' sines (coarse grid of a
// pair) or the sine of the neighbours' mean latitude (fine grid).
void coarse_lat_edges(int m, const double* phi, double* s);
void fine_lat_edges(int m, const double* phi, double* s);

// The built-in latitude tables of order 40, 48 and 64 (m values each, rounded
// to 10 decimal places, weights before normalisation). Null for other m.
const double* gaussian_latitudes(int m);
const double* gaussian_weights(int m);

}  // namespace vantor
