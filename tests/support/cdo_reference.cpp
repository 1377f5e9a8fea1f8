// Test helper: finding CDO and describing the standard grid to it.
#include "support/cdo_reference.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "history/grid_catalogue.h"

namespace vantor::test {

// Splits PATH on ':' and returns the first `name` that access() reports executable. An empty entry
// stands for the current directory, and an unset PATH gives an empty result.
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    const std::filesystem::path p = std::filesystem::path(d.empty() ? "." : d) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

std::string standard_grid_description() {
  constexpr int nlon = 96, nlat = 48;
  constexpr double kDeg = 180.0 / 3.14159265358979323846;
  std::vector<double> phi(nlat), w(nlat), s(nlat + 1), lam(nlon), b(nlon + 1);
  // The weights in `w` are filled but not used. `s` receives nlat + 1 edges given as sines, which
  // asin turns back into angles below.
  grid_latitudes(nlat, phi.data(), w.data());
  coarse_lat_edges(nlat, phi.data(), s.data());
  grid_longitudes(nlon, false, lam.data(), b.data());
  std::ostringstream o;
  // Seventeen significant digits let every double be read back by CDO without loss.
  o.precision(17);
  o << "gridtype = lonlat\ngridsize = " << nlon * nlat << "\nxsize = " << nlon << "\nysize = " << nlat
    << "\nxname = lon\nxunits = degrees_east\nyname = lat\nyunits = degrees_north\nxvals =";
  for (double v : lam) o << ' ' << v * kDeg;
  o << "\nxbounds =";
  // Each cell's bounds are its two neighbouring edges, so every interior edge is written twice.
  for (int i = 0; i < nlon; ++i) o << ' ' << b[i] * kDeg << ' ' << b[i + 1] * kDeg;
  o << "\nyvals =";
  for (double v : phi) o << ' ' << v * kDeg;
  o << "\nybounds =";
  for (int j = 0; j < nlat; ++j) {
    // Clamping keeps a sine rounded just past ±1 inside asin's domain, so a pole edge cannot come
    // out as NaN.
    o << ' ' << std::asin(std::clamp(s[j], -1.0, 1.0)) * kDeg << ' '
      << std::asin(std::clamp(s[j + 1], -1.0, 1.0)) * kDeg;
  }
  o << '\n';
  return o.str();
}

}  // namespace vantor::test
