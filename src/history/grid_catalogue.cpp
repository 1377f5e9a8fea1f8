// Latitude tables and grid geometry derived from a grid's two sizes.
#include "history/grid_catalogue.h"

#include <array>
#include <cmath>
#include <vector>

namespace vantor {

namespace {

double round10(double v) { return std::round(v * 1.0e10) / 1.0e10; }

// P_n(z) in p1 and P_(n-1)(z) in p0, by the three-term recurrence.
void legendre(int n, long double z, long double& p0, long double& p1) {
  p0 = 1.0L;
  p1 = z;
  for (int l = 2; l <= n; ++l) {
    const long double p2 = ((2 * l - 1) * z * p1 - (l - 1) * p0) / l;
    p0 = p1;
    p1 = p2;
  }
}

// Nodes (ascending) and weights of Gauss-Legendre quadrature of order n on -1..1.
void gauss_legendre(int n, std::vector<long double>& x, std::vector<long double>& w) {
  x.assign(static_cast<std::size_t>(n), 0.0L);
  w.assign(static_cast<std::size_t>(n), 0.0L);
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int k = 1; k <= n; ++k) {
    // Newton's method from the usual first guess. Convergence is quadratic:
    // after a step below 1e-12 one more step reaches the long double resolution.
    long double z = std::cos(pi * (k - 0.25L) / (n + 0.5L));
    long double p0 = 0.0L, p1 = 0.0L;
    bool last = false;
    for (int it = 0; it < 100; ++it) {
      legendre(n, z, p0, p1);
      const long double dz = p1 / (n * (z * p1 - p0) / (z * z - 1.0L));
      z -= dz;
      if (last) break;
      last = std::fabs(dz) < 1.0e-12L;
    }
    legendre(n, z, p0, p1);
    const long double dp = n * (z * p1 - p0) / (z * z - 1.0L);
    // z runs from near +1 downward; store ascending.
    const std::size_t idx = static_cast<std::size_t>(n - k);
    x[idx] = z;
    w[idx] = 2.0L / ((1.0L - z * z) * dp * dp);
  }
}

// One built-in table: latitudes and weights of a Gaussian grid.
struct LatTable {
  int m = 0;
  std::vector<double> lat, weight;
};

LatTable make_table(int m, bool band_areas) {
  LatTable t;
  t.m = m;
  std::vector<long double> x, w;
  gauss_legendre(m, x, w);
  t.lat.resize(static_cast<std::size_t>(m));
  t.weight.resize(static_cast<std::size_t>(m));
  for (int j = 0; j < m; ++j) t.lat[j] = round10(static_cast<double>(std::asin(x[j])));
  for (int j = 0; j < m; ++j) {
    if (!band_areas) {
      t.weight[j] = round10(static_cast<double>(w[j]));
    } else {
      // Band between the mid-latitudes of the neighbours, the poles beyond the ends.
      const double north = j + 1 < m ? 0.5 * (t.lat[j] + t.lat[j + 1]) : kHalfPi;
      const double south = j > 0 ? 0.5 * (t.lat[j - 1] + t.lat[j]) : -kHalfPi;
      t.weight[j] = round10(std::sin(north) - std::sin(south));
    }
  }
  return t;
}

// ALATR15/WGAUSR15 (40), ALATT31/WGAUST31 (48), ALATRUVO/WGAUSRUVO (64).
// Each table is computed the first time a grid of its size is met.
const LatTable* table(int m) {
  switch (m) {
    case 40: {
      static const LatTable t = make_table(40, false);
      return &t;
    }
    case 48: {
      static const LatTable t = make_table(48, false);
      return &t;
    }
    case 64: {
      static const LatTable t = make_table(64, true);
      return &t;
    }
    default:
      return nullptr;
  }
}

}  // namespace

const double* gaussian_latitudes(int m) {
  const LatTable* t = table(m);
  return t ? t->lat.data() : nullptr;
}

const double* gaussian_weights(int m) {
  const LatTable* t = table(m);
  return t ? t->weight.data() : nullptr;
}

void grid_latitudes(int m, double* phi, double* w) {
  if (m < 1) return;
  if (const LatTable* t = table(m)) {
    for (int j = 0; j < m; ++j) {
      phi[j] = t->lat[j];
      w[j] = t->weight[j];
    }
  } else if (m == 73) {
    for (int j = 1; j <= m; ++j) {
      phi[j - 1] = -kHalfPi + kPi * (j - 1) / 72.0;
      w[j - 1] = std::cos(phi[j - 1]) * kPi / 72.0;
    }
    const double cap = 1.0 - std::sin(kHalfPi - kPi / 144.0);
    w[0] = cap;
    w[m - 1] = cap;
  } else {
    for (int j = 1; j <= m; ++j) {
      phi[j - 1] = -kHalfPi + kPi * (j - 0.5) / m;
      w[j - 1] = std::cos(phi[j - 1]);
    }
  }
  double sum = 0.0;
  for (int j = 0; j < m; ++j) sum += w[j];
  const double f = 2.0 / sum;
  for (int j = 0; j < m; ++j) w[j] *= f;
}

// Positions are 2 pi times the fraction of the circle, so that the edges of
// two grids at the same longitude are exactly equal.
void grid_longitudes(int n, bool first_on_zero, double* lam, double* b) {
  if (n < 1) return;
  if (!first_on_zero) {
    for (int i = 1; i <= n; ++i) lam[i - 1] = kTwoPi * ((i - 0.5) / n);
    for (int k = 0; k < n; ++k) b[k] = kTwoPi * (static_cast<double>(k) / n);
    b[n] = kTwoPi;
  } else {
    for (int i = 1; i <= n; ++i) lam[i - 1] = kTwoPi * (static_cast<double>(i - 1) / n);
    b[0] = 0.0;
    for (int k = 1; k < n; ++k) b[k] = kTwoPi * ((k - 0.5) / n);
    b[n] = kTwoPi * ((n - 0.5) / n);
  }
}

void coarse_lat_edges(int m, const double* phi, double* s) {
  s[0] = -1.0;
  for (int j = 1; j < m; ++j) s[j] = 0.5 * (std::sin(phi[j - 1]) + std::sin(phi[j]));
  s[m] = 1.0;
}

void fine_lat_edges(int m, const double* phi, double* s) {
  s[0] = -1.0;
  for (int j = 1; j < m; ++j) s[j] = std::sin(0.5 * (phi[j - 1] + phi[j]));
  s[m] = 1.0;
}

}  // namespace vantor
