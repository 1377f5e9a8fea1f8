// Rolling, turning and edging a longitude-latitude grid given by its coordinate values.
#include "history/cf_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "history/grid_catalogue.h"

namespace vantor {

namespace {

// Converts the radian values that grid_longitudes and grid_latitudes write into degrees, so they
// can be compared with file coordinates.
constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;

// A number of degrees as the messages write it: up to six significant digits.
std::string deg(double v) {
  // %g keeps at most six significant digits, so 32 bytes hold any double written this way.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Lower and upper bound of each cell (bounds in either order), checked to
// hold its centre. Returns why not, empty when they do.
std::string cell_bounds(std::span<const double> centres, std::span<const double> bounds, const char* what,
                        std::vector<double>& lo, std::vector<double>& hi) {
  const std::size_t n = centres.size();
  // Bounds are laid out in pairs per cell: cell k owns bounds[2k] and bounds[2k+1], in either
  // order.
  if (bounds.size() != 2 * n) return std::string(what) + " bounds are not two values for each cell";
  lo.resize(n);
  hi.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = bounds[2 * k], b = bounds[2 * k + 1];
    if (!std::isfinite(a) || !std::isfinite(b)) return std::string(what) + " bounds of cell " + std::to_string(k) + " are not finite";
    lo[k] = std::min(a, b);
    hi[k] = std::max(a, b);
    // The negated comparison rejects zero-width cells. A centre may lie up to kCoordTolerance
    // outside its cell.
    if (!(hi[k] > lo[k]) || centres[k] < lo[k] - kCoordTolerance || centres[k] > hi[k] + kCoordTolerance) {
      return std::string(what) + " bounds " + deg(a) + " to " + deg(b) + " of cell " + std::to_string(k) +
             " do not hold its centre " + deg(centres[k]);
    }
  }
  return {};
}

// Why the cells (lower, upper bounds, in placed order) do not meet end to end.
std::string contiguity_fault(const std::vector<double>& lo, const std::vector<double>& hi, const char* what) {
  for (std::size_t k = 0; k + 1 < lo.size(); ++k) {
    // Cells must already be in ascending order: each upper bound must equal the next cell's lower
    // bound within tolerance.
    if (std::fabs(hi[k] - lo[k + 1]) > kCoordTolerance) {
      return std::string(what) + " cells do not meet: one ends at " + deg(hi[k]) + ", the next starts at " +
             deg(lo[k + 1]);
    }
  }
  return {};
}

}  // namespace

// Non-finite values are reported first, so a NaN is never described as a break in order. The
// direction comes from the first two values; if they are equal, up is false and index 1 fails.
std::string monotonic_fault(std::span<const double> values) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!std::isfinite(values[k])) return "value " + deg(values[k]) + " at index " + std::to_string(k) + " is not finite";
  }
  if (values.size() < 2) return {};
  const bool up = values[1] > values[0];
  for (std::size_t k = 1; k < values.size(); ++k) {
    if (up ? !(values[k] > values[k - 1]) : !(values[k] < values[k - 1])) {
      return "values are not strictly monotonic: " + deg(values[k]) + " at index " + std::to_string(k) + " follows " +
             deg(values[k - 1]);
    }
  }
  return {};
}

AxisPlacement place_longitudes(std::span<const double> lon, std::span<const double> bounds) {
  AxisPlacement p;
  if (lon.empty()) {
    p.fault = "no longitudes";
    return p;
  }
  if (std::string f = monotonic_fault(lon); !f.empty()) {
    p.fault = "longitudes: " + f;
    return p;
  }
  std::size_t n = lon.size();
  const double first = lon[0];
  // Example: 0, 90, 180, 270, 360 spans 360, so the last column is dropped, n becomes 4 and span
  // becomes 270.
  double span = std::fabs(lon[n - 1] - first);
  // A last column one full turn from the first holds the first column again.
  if (n >= 2 && std::fabs(span - 360.0) <= kCoordTolerance) {
    --n;
    span = std::fabs(lon[n - 1] - first);
  } else if (span > 360.0) {
    p.fault = "longitudes " + deg(first) + " to " + deg(lon[n - 1]) + " go round more than once";
    return p;
  }
  // Also catches a pair such as 0 and 360, which shrinks to one column.
  if (n < 2) {
    p.fault = "a single longitude";
    return p;
  }
  const std::span<const double> c = lon.first(n);

  // Shift of each column onto 0 <= longitude < 360 (a whole number of turns).
  std::vector<double> shift(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Example: -90 gives m = -90 - 360 * floor(-0.25) = 270 and a shift of 360. For a tiny
    // negative value such as -1e-14, 360 - 1e-14 rounds to 360, which the next line wraps back to
    // 0.
    double m = c[k] - 360.0 * std::floor(c[k] / 360.0);
    if (m >= 360.0) m -= 360.0;
    shift[k] = m - c[k];
  }

  std::vector<double> lo, hi;
  if (!bounds.empty()) {
    // Bounds for the dropped repeated column are trimmed so they stay paired with c.
    if (bounds.size() == 2 * lon.size()) bounds = bounds.first(2 * n);  // without the repeated column
    if (std::string f = cell_bounds(c, bounds, "longitude", lo, hi); !f.empty()) {
      p.fault = f;
      return p;
    }
    // Cells in west-to-east file order must meet and go round exactly once.
    std::vector<double> wlo = lo, whi = hi;
    // The file is strictly monotonic, so the first two centres decide whether it runs east to
    // west; reversing makes contiguity_fault see ascending cells.
    if (c[1] < c[0]) {
      std::reverse(wlo.begin(), wlo.end());
      std::reverse(whi.begin(), whi.end());
    }
    if (std::string f = contiguity_fault(wlo, whi, "longitude"); !f.empty()) {
      p.fault = f;
      return p;
    }
    // The cover runs from the westmost lower bound to the eastmost upper bound and must equal 360
    // within tolerance.
    const double cover = whi.back() - wlo.front();
    if (cover < 360.0 - kCoordTolerance) {
      p.fault = "regional grid: longitudes " + deg(wlo.front()) + " to " + deg(whi.back()) + " cover " + deg(cover) +
                " of 360 degrees";
      return p;
    }
    if (cover > 360.0 + kCoordTolerance) {
      p.fault = "longitude cells " + deg(wlo.front()) + " to " + deg(whi.back()) + " cover " + deg(cover) +
                " degrees, more than the circle";
      return p;
    }
  } else {
    // Round the circle the gap from the last column back to the first must be
    // no wider than the widest gap between neighbours.
    double widest = 0.0;
    // The wrap-around gap may exceed the widest neighbour gap by 1%. Example: 0 to 357.5 in 2.5
    // steps leaves a 2.5 gap and passes; 0 to 350 leaves 10 and is regional.
    for (std::size_t k = 1; k < n; ++k) widest = std::max(widest, std::fabs(c[k] - c[k - 1]));
    if (360.0 - span > widest * 1.01 + kCoordTolerance) {
      p.fault = "regional grid: longitudes " + deg(c[0]) + " to " + deg(c[n - 1]) + " cover " + deg(span) +
                " of 360 degrees";
      return p;
    }
  }

  p.source.resize(n);
  std::iota(p.source.begin(), p.source.end(), 0);
  // Columns are sorted by shifted longitude, so the placed grid starts at the column nearest 0
  // going east. For example, a file running -180 to 177.5 is placed starting at its 0 column.
  std::sort(p.source.begin(), p.source.end(), [&](int a, int b) { return c[a] + shift[a] < c[b] + shift[b]; });
  p.centres.resize(n);
  for (std::size_t i = 0; i < n; ++i) p.centres[i] = c[p.source[i]] + shift[p.source[i]];
  p.edges.resize(n + 1);
  if (!lo.empty()) {
    // Each lower bound takes the same whole-turn shift as its column. The closing edge is the
    // first edge plus one turn.
    for (std::size_t i = 0; i < n; ++i) p.edges[i] = lo[p.source[i]] + shift[p.source[i]];
    p.edges[n] = p.edges[0] + 360.0;
  } else {
    // The first edge lies midway between the last column, taken back one turn, and the first. For
    // centres 0 to 357.5 in 2.5 steps this gives -1.25.
    p.edges[0] = 0.5 * (p.centres[n - 1] - 360.0 + p.centres[0]);
    for (std::size_t i = 1; i < n; ++i) p.edges[i] = 0.5 * (p.centres[i - 1] + p.centres[i]);
    p.edges[n] = p.edges[0] + 360.0;
  }
  return p;
}

AxisPlacement place_latitudes(std::span<const double> lat, std::span<const double> bounds) {
  AxisPlacement p;
  const std::size_t n = lat.size();
  if (n == 0) {
    p.fault = "no latitudes";
    return p;
  }
  if (std::string f = monotonic_fault(lat); !f.empty()) {
    p.fault = "latitudes: " + f;
    return p;
  }
  for (double v : lat) {
    if (v < -90.0 || v > 90.0) {
      p.fault = "latitude " + deg(v) + " is outside -90 to 90";
      return p;
    }
  }
  if (n < 2 && bounds.empty()) {
    p.fault = "a single latitude";
    return p;
  }
  // Placed rows always run south to north; a north-first file is read in reverse. A single
  // latitude with bounds keeps file order.
  const bool north_first = n >= 2 && lat[1] < lat[0];
  p.source.resize(n);
  for (std::size_t j = 0; j < n; ++j) p.source[j] = static_cast<int>(north_first ? n - 1 - j : j);
  p.centres.resize(n);
  for (std::size_t j = 0; j < n; ++j) p.centres[j] = lat[p.source[j]];
  p.edges.resize(n + 1);
  if (!bounds.empty()) {
    std::vector<double> lo, hi;
    // Bounds are checked against lat in file order, then reordered through source below.
    if (std::string f = cell_bounds(lat, bounds, "latitude", lo, hi); !f.empty()) {
      p.fault = f;
      return p;
    }
    std::vector<double> slo(n), shi(n);
    for (std::size_t j = 0; j < n; ++j) {
      slo[j] = lo[p.source[j]];
      shi[j] = hi[p.source[j]];
    }
    // After reordering, slo.front() is the southmost lower bound and shi.back() the northmost
    // upper bound.
    if (slo.front() < -90.0 - kCoordTolerance || shi.back() > 90.0 + kCoordTolerance) {
      p.fault = "latitude cells " + deg(slo.front()) + " to " + deg(shi.back()) + " reach beyond the poles";
      return p;
    }
    if (std::string f = contiguity_fault(slo, shi, "latitude"); !f.empty()) {
      p.fault = f;
      return p;
    }
    for (std::size_t j = 0; j < n; ++j) p.edges[j] = slo[j];
    p.edges[n] = shi[n - 1];
  } else {
    const std::vector<double>& c = p.centres;
    for (std::size_t j = 1; j < n; ++j) p.edges[j] = 0.5 * (c[j - 1] + c[j]);
    // Outer edges extend half a neighbour spacing. There are at least two rows here, because a
    // single latitude without bounds was refused above.
    p.edges[0] = c[0] - 0.5 * (c[1] - c[0]);
    p.edges[n] = c[n - 1] + 0.5 * (c[n - 1] - c[n - 2]);
  }
  p.edges[0] = std::max(p.edges[0], -90.0);
  p.edges[n] = std::min(p.edges[n], 90.0);
  // The outer cells must come within half their own width of the poles.
  const double south_gap = p.edges[0] + 90.0, north_gap = 90.0 - p.edges[n];
  // Example: centres -87.5 to 87.5 in 5-degree steps reach ±90 and pass. Centres 0 to 60 give a
  // south edge of -2.5; its 87.5-degree gap exceeds 2.5, so the grid is regional.
  if (south_gap > 0.5 * (p.edges[1] - p.edges[0]) + kCoordTolerance ||
      north_gap > 0.5 * (p.edges[n] - p.edges[n - 1]) + kCoordTolerance) {
    // Without bounds, the message quotes the outer centres; with bounds, it quotes the outer
    // edges.
    const double a = bounds.empty() ? p.centres.front() : p.edges.front();
    const double b = bounds.empty() ? p.centres.back() : p.edges.back();
    p.fault = "regional grid: latitudes " + deg(a) + " to " + deg(b) + " cover " + deg(b - a) + " of 180 degrees";
    // The arrays filled above are emptied, so this fault returns no placement.
    p.source.clear();
    p.centres.clear();
    p.edges.clear();
    return p;
  }
  // A global grid without bounds covers the sphere: its outer rows reach the
  // poles (a Gaussian grid's outer centres lie less than half a row from
  // them), so no polar cap is left without a value.
  if (bounds.empty()) {
    p.edges[0] = -90.0;
    p.edges[n] = 90.0;
  }
  return p;
}

// Writes placed cells with longitude fastest, nlon = lon.source.size(). raw is read in file
// layout, so file_nlon must count every file column, including a repeated one that source skips.
// out must hold nlon times the number of placed rows.
void place_slice(const double* raw, int file_nlon, int file_nlat, bool lon_fastest, const AxisPlacement& lon,
                 const AxisPlacement& lat, double* out) {
  const std::size_t nlon = lon.source.size();
  for (std::size_t j = 0; j < lat.source.size(); ++j) {
    const std::size_t y = static_cast<std::size_t>(lat.source[j]);
    for (std::size_t i = 0; i < nlon; ++i) {
      const std::size_t x = static_cast<std::size_t>(lon.source[i]);
      const std::size_t at = lon_fastest ? x + static_cast<std::size_t>(file_nlon) * y
                                         : y + static_cast<std::size_t>(file_nlat) * x;
      out[i + nlon * j] = raw[at];
    }
  }
}

// Compares each longitude, within kCoordTolerance, with the catalogue grid of the same count after
// converting to degrees. The negated test treats NaN as a mismatch.
bool catalogue_longitudes(std::span<const double> lon) {
  const int n = static_cast<int>(lon.size());
  if (n < 1) return false;
  std::vector<double> lam(lon.size()), b(lon.size() + 1);
  grid_longitudes(n, false, lam.data(), b.data());
  for (std::size_t i = 0; i < lon.size(); ++i) {
    if (!(std::fabs(lon[i] - lam[i] * kDegPerRad) <= kCoordTolerance)) return false;
  }
  return true;
}

// Same comparison for latitudes. The w buffer only receives the call's second output and is not
// checked.
bool catalogue_latitudes(std::span<const double> lat) {
  const int m = static_cast<int>(lat.size());
  if (m < 1) return false;
  std::vector<double> phi(lat.size()), w(lat.size());
  grid_latitudes(m, phi.data(), w.data());
  for (std::size_t j = 0; j < lat.size(); ++j) {
    if (!(std::fabs(lat[j] - phi[j] * kDegPerRad) <= kCoordTolerance)) return false;
  }
  return true;
}

// A grid matches the catalogue only when both axes match it value for value.
bool on_catalogue_grid(std::span<const double> lon, std::span<const double> lat) {
  return catalogue_longitudes(lon) && catalogue_latitudes(lat);
}

}  // namespace vantor
