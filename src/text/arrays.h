// Field and mask arrays of the largest standard-grid size, and the array helpers.
#pragma once

#include <array>
#include <cstdint>

namespace vantor {

// Largest grid any field of a panel lives on (NLON * NLAT).
inline constexpr int kMaxPoints = 16200;
// The standard grid every history field is delivered on.
inline constexpr int kStdLon = 96;
inline constexpr int kStdLat = 48;
inline constexpr int kStdPoints = kStdLon * kStdLat;

// Missing-value flag of a panel field.
inline constexpr double kMissing = -1.0e20;

using Field = std::array<double, kMaxPoints>;
using LandMask = std::array<std::int32_t, kMaxPoints>;

// a(1..n) = 0.0; nothing when n <= 0.
void zero(double* a, int n);

// Strided copy: m = (n + incx - 1) / incx values, y(1 + k*incy) = x(1 + k*incx).
void scopy(int n, const double* x, int incx, double* y, int incy);

}  // namespace vantor
