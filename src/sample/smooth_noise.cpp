// Deterministic smooth random patterns.
#include "sample/smooth_noise.h"

#include <cmath>

namespace vantor::sample {

namespace {

// Multiplying by this turns degrees into radians.
constexpr double kRad = 3.14159265358979323846 / 180.0;

// The SplitMix64 step: it advances the state `s` and returns a scrambled value, so the same seed
// always yields the same sequence of draws.
std::uint64_t splitmix(std::uint64_t& s) {
  std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The top 53 bits are scaled by 2^-53, giving a double in [0, 1) that each such bit pattern maps
// to exactly.
double uniform(std::uint64_t& s) { return static_cast<double>(splitmix(s) >> 11) * 0x1.0p-53; }

}  // namespace

// `a` is scrambled first, then `b` is folded in together with shifted copies of the state, and a
// final SplitMix64 step gives the seed.
std::uint64_t mix_seed(std::uint64_t a, std::uint64_t b) {
  std::uint64_t s = a * 0x100000001B3ULL + 0x84222325ULL;
  splitmix(s);
  s ^= b + 0x9E3779B97F4A7C15ULL + (s << 6) + (s >> 2);
  return splitmix(s);
}

SmoothNoise::SmoothNoise(std::uint64_t seed) {
  std::uint64_t s = seed;
  double sum = 0.0;
  for (auto& m : modes_) {
    // Amplitudes lie in [0.5, 1).
    m.amp = 0.5 + 0.5 * uniform(s);
    m.m = static_cast<double>(splitmix(s) % 4);      // zonal wavenumber 0..3
    m.n = 1.0 + static_cast<double>(splitmix(s) % 4);  // meridional 1..4
    m.phase_lon = 6.283185307179586 * uniform(s);
    m.phase_lat = 6.283185307179586 * uniform(s);
    sum += m.amp * m.amp;
  }
  // For six amplitudes of 0.75 each, the sum of squares is 3.375, its root is about 1.837, and
  // norm_ is about 1.089.
  norm_ = 2.0 / std::sqrt(sum);
}

double SmoothNoise::at(double lon_deg, double lat_deg) const {
  const double lam = lon_deg * kRad;
  const double phi = lat_deg * kRad;
  const double c = std::cos(phi);
  double v = 0.0;
  for (const auto& m : modes_) {
    // When m is 0, the zonal factor is the constant cos(phase_lon) and carries no cos(phi). When m
    // is above 0, the cos(phi) factor makes the term vanish at the poles, where longitude has no
    // meaning.
    const double zonal = m.m > 0 ? c * std::cos(m.m * lam + m.phase_lon) : std::cos(m.phase_lon);
    v += m.amp * zonal * std::cos(2.0 * m.n * phi + m.phase_lat);
  }
  return v * norm_;
}

void SmoothNoise::fill(const std::vector<double>& lon_deg, const std::vector<double>& lat_deg,
                       std::vector<double>& out) const {
  const std::size_t nlon = lon_deg.size();
  const std::size_t nlat = lat_deg.size();
  // The output is sized nlon * nlat and zeroed, so an empty longitude or latitude list gives an
  // empty result.
  out.assign(nlon * nlat, 0.0);
  // The modes are products of a zonal and a meridional factor.
  std::vector<double> zonal(nlon), merid(nlat);
  for (const auto& m : modes_) {
    // Each mode's factors are computed once per longitude and once per latitude. amp, norm_ and
    // cos(phi) sit in merid, so each point gets the same value as at().
    for (std::size_t i = 0; i < nlon; ++i) zonal[i] = m.m > 0 ? std::cos(m.m * lon_deg[i] * kRad + m.phase_lon) : std::cos(m.phase_lon);
    for (std::size_t j = 0; j < nlat; ++j) {
      const double phi = lat_deg[j] * kRad;
      merid[j] = m.amp * norm_ * std::cos(2.0 * m.n * phi + m.phase_lat) * (m.m > 0 ? std::cos(phi) : 1.0);
    }
    for (std::size_t j = 0; j < nlat; ++j) {
      double* row = out.data() + j * nlon;
      for (std::size_t i = 0; i < nlon; ++i) row[i] += zonal[i] * merid[j];
    }
  }
}

}  // namespace vantor::sample
