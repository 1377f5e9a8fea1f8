// Smooth, deterministic random patterns on the sphere for the members of an ensemble.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vantor::sample {

// A seed mixed from several integers (member, month, quantity, ...).
std::uint64_t mix_seed(std::uint64_t a, std::uint64_t b);

// A sum of a few large-scale waves with phases and amplitudes drawn from the
// seed; about unit standard deviation over the sphere, continuous at the poles.
class SmoothNoise {
 public:
  explicit SmoothNoise(std::uint64_t seed);
  double at(double lon_deg, double lat_deg) const;
  // The pattern at every point of a grid given by its longitudes and
  // latitudes (degrees), longitude fastest: out[i + nlon * j].
  void fill(const std::vector<double>& lon_deg, const std::vector<double>& lat_deg, std::vector<double>& out) const;

 private:
  struct Mode {
    double amp, m, n, phase_lon, phase_lat;
  };
  static constexpr int kModes = 6;
  std::array<Mode, kModes> modes_{};
  double norm_ = 1.0;
};

}  // namespace vantor::sample
