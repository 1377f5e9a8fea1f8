// Grid geometry and surface fields of the sample set.
#include "sample/sample_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <utility>

#include "history/grid_catalogue.h"

namespace vantor::sample {

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;

// The arrays are sized before the catalogue fills them through raw pointers, and its values are
// multiplied into degrees.
void geometry(SampleGrid& g, int nlon, int nlat) {
  g.nlon = nlon;
  g.nlat = nlat;
  g.lon.assign(static_cast<std::size_t>(nlon), 0.0);
  g.lat.assign(static_cast<std::size_t>(nlat), 0.0);
  g.weight.assign(static_cast<std::size_t>(nlat), 0.0);
  std::vector<double> edges(static_cast<std::size_t>(nlon) + 1);
  grid_longitudes(nlon, false, g.lon.data(), edges.data());
  grid_latitudes(nlat, g.lat.data(), g.weight.data());
  for (auto& v : g.lon) v *= kDeg;
  for (auto& v : g.lat) v *= kDeg;
}

// Mountain ranges: centre (degrees east, north), height (m), half-widths (degrees).
struct Range {
  double lon, lat, height, wlon, wlat;
};
// Each range adds height * exp(-(dx^2 + dy^2)), with dx and dy counted in half-widths; 12 degrees
// east of the Tibetan centre gives 4300 * e^-1 ≈ 1580 m.
constexpr std::array<Range, 17> kRanges{{
    {245, 45, 1800, 7, 14},   // Rocky Mountains
    {258, 22, 1500, 5, 6},    // Mexican plateau
    {290, -20, 3400, 3.5, 13},  // central Andes
    {287, -42, 1600, 3, 9},   // southern Andes
    {283, 2, 2200, 3, 8},     // northern Andes
    {87, 33, 4300, 12, 5},    // Tibetan plateau
    {72, 38, 3000, 6, 4},     // Pamir and Hindu Kush
    {55, 32, 1200, 10, 5},    // Iranian plateau
    {39, 9, 1900, 5, 5},      // Ethiopian highlands
    {33, -8, 1100, 6, 10},    // East African plateau
    {25, -27, 1100, 8, 6},    // southern African plateau
    {10, 46, 1000, 4, 2},     // Alps
    {100, 46, 1500, 12, 5},   // Mongolian plateau
    {110, 62, 600, 20, 8},    // Central Siberian plateau
    {315, -15, 700, 8, 8},    // Brazilian highlands
    {134, -25, 300, 15, 8},   // Australian interior
    {14, 63, 900, 4, 5},      // Scandinavian mountains
}};

// Distance in cells from each ice cell to the nearest cell that is not ice.
std::vector<int> ice_distance(const SampleGrid& g) {
  // Multi-source breadth-first search that starts from every non-ice cell at distance 0; the eight
  // surrounding cells are neighbours, longitude wraps and latitude stops at the end rows.
  const int n = g.points();
  std::vector<int> d(static_cast<std::size_t>(n), -1);
  std::deque<int> q;
  for (int p = 0; p < n; ++p) {
    if (g.code[static_cast<std::size_t>(p)] != 2) {
      d[static_cast<std::size_t>(p)] = 0;
      q.push_back(p);
    }
  }
  while (!q.empty()) {
    const int p = q.front();
    q.pop_front();
    const int i = p % g.nlon;
    const int j = p / g.nlon;
    for (int dj = -1; dj <= 1; ++dj) {
      for (int di = -1; di <= 1; ++di) {
        const int jj = j + dj;
        if (jj < 0 || jj >= g.nlat) continue;
        const int ii = (i + di + g.nlon) % g.nlon;
        const int np = ii + g.nlon * jj;
        // In breadth-first order the first visit is by the fewest steps: an ice cell bordering
        // land gets 1, the next one inward 2.
        if (d[static_cast<std::size_t>(np)] < 0) {
          d[static_cast<std::size_t>(np)] = d[static_cast<std::size_t>(p)] + 1;
          q.push_back(np);
        }
      }
    }
  }
  // With no non-ice cell the queue starts empty and all distances stay -1; the clamp turns them
  // into 0.
  for (auto& v : d) v = std::max(v, 0);
  return d;
}

// One 1-2-1 smoothing pass in both directions (periodic in longitude).
void smooth(const SampleGrid& g, std::vector<double>& f) {
  // The longitude pass fills t and the latitude pass reads it back into f; the weights sum to 1,
  // and at the end rows the row itself stands in for the missing neighbour.
  std::vector<double> t(f.size());
  for (int j = 0; j < g.nlat; ++j) {
    for (int i = 0; i < g.nlon; ++i) {
      const int im = (i + g.nlon - 1) % g.nlon;
      const int ip = (i + 1) % g.nlon;
      t[g.index(i, j)] = 0.25 * f[g.index(im, j)] + 0.5 * f[g.index(i, j)] + 0.25 * f[g.index(ip, j)];
    }
  }
  for (int j = 0; j < g.nlat; ++j) {
    const int jm = std::max(j - 1, 0);
    const int jp = std::min(j + 1, g.nlat - 1);
    for (int i = 0; i < g.nlon; ++i) {
      f[g.index(i, j)] = 0.25 * t[g.index(i, jm)] + 0.5 * t[g.index(i, j)] + 0.25 * t[g.index(i, jp)];
    }
  }
}

// On a tie the more southern row wins, because the comparison is strict.
int nearest_row(const std::vector<double>& lat, double x) {
  int best = 0;
  for (int j = 1; j < static_cast<int>(lat.size()); ++j) {
    if (std::fabs(lat[static_cast<std::size_t>(j)] - x) < std::fabs(lat[static_cast<std::size_t>(best)] - x)) best = j;
  }
  return best;
}

}  // namespace

StandardInterpolation::StandardInterpolation(const SampleGrid& s, const SampleGrid& t) : s_(s) {
  const double dlon = 360.0 / s.nlon;
  for (int i = 0; i < t.nlon; ++i) {
    // Fractional standard column, folded into 0..nlon: with s.lon[0] = 1.875 and 96 columns of
    // 3.75 degrees, a target at 0 gives -0.5, folded to 95.5, which blends columns 95 and 0
    // equally.
    double x = (t.lon[static_cast<std::size_t>(i)] - s.lon[0]) / dlon;
    x -= std::floor(x / s.nlon) * s.nlon;
    i0_.push_back(static_cast<int>(std::floor(x)) % s.nlon);
    wi_.push_back(x - std::floor(x));
  }
  for (int j = 0; j < t.nlat; ++j) {
    const double lat = t.lat[static_cast<std::size_t>(j)];
    int k = 0;
    while (k + 2 < s.nlat && s.lat[static_cast<std::size_t>(k) + 1] < lat) ++k;
    const double w = (lat - s.lat[static_cast<std::size_t>(k)]) /
                     (s.lat[static_cast<std::size_t>(k) + 1] - s.lat[static_cast<std::size_t>(k)]);
    j0_.push_back(k);
    // Clamping makes targets beyond the first or last row take that end row's value.
    wj_.push_back(std::clamp(w, 0.0, 1.0));
  }
}

// i and j index the target grid given to the constructor, and f is a standard-grid field; s_ is a
// reference, so the standard grid must outlive this object.
double StandardInterpolation::at(const std::vector<double>& f, int i, int j) const {
  const int a = i0_[static_cast<std::size_t>(i)];
  const int b = (a + 1) % s_.nlon;
  const int r = j0_[static_cast<std::size_t>(j)];
  const double wi = wi_[static_cast<std::size_t>(i)];
  const double wj = wj_[static_cast<std::size_t>(j)];
  const double south = (1 - wi) * f[s_.index(a, r)] + wi * f[s_.index(b, r)];
  const double north = (1 - wi) * f[s_.index(a, r + 1)] + wi * f[s_.index(b, r + 1)];
  return (1 - wj) * south + wj * north;
}

double lon_diff(double a, double b) {
  // fmod keeps the sign of a - b, so one correction folds it: a = 5, b = 355 gives -350, then 10.
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

SampleGrid standard_grid(const StandardMask& mask) {
  SampleGrid g;
  geometry(g, kStdLon, kStdLat);
  const int n = g.points();
  g.code.assign(mask.code.begin(), mask.code.end());
  g.land.assign(static_cast<std::size_t>(n), 0.0);
  g.topo_raw.assign(static_cast<std::size_t>(n), 0.0);
  // Land and land ice both count as land; eight more smoothings spread inland over a wide belt
  // around the coasts.
  for (int p = 0; p < n; ++p) g.land[static_cast<std::size_t>(p)] = g.code[static_cast<std::size_t>(p)] != 0 ? 1.0 : 0.0;
  smooth(g, g.land);
  g.inland = g.land;
  for (int pass = 0; pass < 8; ++pass) smooth(g, g.inland);

  const std::vector<int> dist = ice_distance(g);
  for (int j = 0; j < g.nlat; ++j) {
    for (int i = 0; i < g.nlon; ++i) {
      const std::size_t p = g.index(i, j);
      if (g.code[p] == 0) continue;
      // Ice height grows with the distance to the nearest non-ice cell: distance 1 gives 400 +
      // 2900 * (1 - e^-0.4) ≈ 1356 m.
      if (g.code[p] == 2) {
        // Ice domes: about 3 km in the interior of the large sheets.
        g.topo_raw[p] = 400.0 + 2900.0 * (1.0 - std::exp(-dist[p] / 2.5));
        continue;
      }
      // Land base height is 250 m at the equator and 150 m at the poles.
      double z = 150.0 + 100.0 * std::cos(g.lat[static_cast<std::size_t>(j)] / kDeg);
      for (const Range& r : kRanges) {
        const double dx = lon_diff(g.lon[static_cast<std::size_t>(i)], r.lon) / r.wlon;
        const double dy = (g.lat[static_cast<std::size_t>(j)] - r.lat) / r.wlat;
        z += r.height * std::exp(-(dx * dx + dy * dy));
      }
      g.topo_raw[p] = z;
    }
  }
  // Ocean cells are 0 in topo_raw, so this smoothing lowers coastal land and raises coastal ocean.
  g.topo = g.topo_raw;
  smooth(g, g.topo);
  return g;
}

namespace {

// Codes from the nearest standard-grid cell; land fraction and topography
// interpolated bilinearly from the standard grid.
void surface_from_standard(const SampleGrid& s, SampleGrid& g) {
  const int n = g.points();
  g.code.assign(static_cast<std::size_t>(n), 0);
  g.land.assign(static_cast<std::size_t>(n), 0.0);
  g.inland.assign(static_cast<std::size_t>(n), 0.0);
  g.topo.assign(static_cast<std::size_t>(n), 0.0);
  g.topo_raw.assign(static_cast<std::size_t>(n), 0.0);
  const double dlon = 360.0 / s.nlon;
  const StandardInterpolation interp(s, g);
  for (int j = 0; j < g.nlat; ++j) {
    // Codes are categories, so they come from one standard cell, not a blend.
    const int js = nearest_row(s.lat, g.lat[static_cast<std::size_t>(j)]);
    for (int i = 0; i < g.nlon; ++i) {
      const int is = static_cast<int>(std::floor(g.lon[static_cast<std::size_t>(i)] / dlon)) % s.nlon;
      const std::size_t p = g.index(i, j);
      g.code[p] = s.code[s.index(is, js)];
      g.land[p] = interp.at(s.land, i, j);
      g.inland[p] = interp.at(s.inland, i, j);
      g.topo[p] = interp.at(s.topo, i, j);
      // Ocean-coded cells keep zero raw height even where interpolation would blend in
      // neighbouring land.
      g.topo_raw[p] = g.code[p] == 0 ? 0.0 : interp.at(s.topo_raw, i, j);
    }
  }
}

}  // namespace

SampleGrid derived_grid(const SampleGrid& s, int nlon, int nlat) {
  SampleGrid g;
  geometry(g, nlon, nlat);
  surface_from_standard(s, g);
  return g;
}

SampleGrid grid_from_standard(const SampleGrid& s, std::vector<double> lon, std::vector<double> lat,
                              std::vector<double> weight) {
  SampleGrid g;
  // Sizes are read before the vectors are moved from.
  g.nlon = static_cast<int>(lon.size());
  g.nlat = static_cast<int>(lat.size());
  g.lon = std::move(lon);
  g.lat = std::move(lat);
  g.weight = std::move(weight);
  surface_from_standard(s, g);
  return g;
}

}  // namespace vantor::sample
