// Area-conservative averaging from a grid given by its cell edges onto the standard grid.
#include "history/cf_regrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "history/grid_catalogue.h"
#include "text/fatal.h"
#include "text/pi_constants.h"

namespace vantor {

namespace {

constexpr int kStandardLon = 96;
constexpr int kStandardLat = 48;
// Longitudes are kept as fractions of the turn kTwoPi (the grid catalogue's
// edges are), latitudes as true sines.
constexpr double kLonPerDeg = kTwoPi / 360.0;
constexpr double kDegPerLon = 360.0 / kTwoPi;
constexpr double kRadPerDeg = std::numbers::pi / 180.0;
constexpr double kDegPerRad = 180.0 / std::numbers::pi;
// A source edge this close (degrees) to a target edge is that edge: the same
// edge written in degrees and read back must not leave slivers of the
// neighbouring cells behind, which would also carry values into cells whose
// own source values are missing.
constexpr double kSnapDeg = 1.0e-9;
// How far (degrees) the last longitude edge may be from one turn after the first.
constexpr double kTurnTolDeg = 1.0e-4;

[[noreturn]] void bad_edges(std::string_view what, const char* problem, double a, double b) {
  char num[96];
  std::snprintf(num, sizeof num, " (%.9g, %.9g)", a, b);
  std::string line = " *** Error: ";
  line += what;
  line += ": ";
  line += problem;
  line += num;
  throw Fatal(line);
}

// Checks that `e` holds at least two finite edges in increasing order.
void check_increasing(std::span<const double> e, std::string_view what, const char* axis) {
  std::string problem = axis;
  if (e.size() < 2) bad_edges(what, (problem + " edges: fewer than two").c_str(), 0.0, 0.0);
  if (e.size() - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    bad_edges(what, (problem + " edges: too many").c_str(), 0.0, static_cast<double>(e.size()));
  }
  for (std::size_t k = 0; k < e.size(); ++k) {
    if (!std::isfinite(e[k])) bad_edges(what, (problem + " edge not finite").c_str(), static_cast<double>(k), e[k]);
    if (k > 0 && !(e[k] > e[k - 1])) {
      bad_edges(what, (problem + " edges not increasing").c_str(), e[k - 1], e[k]);
    }
  }
}

// `x` (degrees) replaced by the target edge (radians, or the sine of a
// latitude) whose position in degrees `deg` lies within kSnapDeg, else
// converted by `convert`.
template <class Convert>
double snapped(double x, const std::vector<double>& deg, const std::vector<double>& value, Convert convert) {
  const auto it = std::lower_bound(deg.begin(), deg.end(), x);
  const std::size_t k = static_cast<std::size_t>(it - deg.begin());
  if (k < deg.size() && deg[k] - x <= kSnapDeg) return value[k];
  if (k > 0 && x - deg[k - 1] <= kSnapDeg) return value[k - 1];
  return convert(x);
}

// A part found for target column or row `target`, `key` where it starts.
struct Gathered {
  std::int32_t target;
  double key;
  std::int32_t src;
  double extent;
};

// Adds a part for every target interval (between consecutive `edges`) that
// the source interval a..b of source column or row `src` overlaps.
void add_parts(const std::vector<double>& edges, std::int32_t src, double a, double b, std::vector<Gathered>& g) {
  if (!(b > a)) return;
  const std::int32_t nt = static_cast<std::int32_t>(edges.size()) - 1;
  std::int32_t t = static_cast<std::int32_t>(std::upper_bound(edges.begin(), edges.end(), a) - edges.begin()) - 1;
  for (t = std::max(t, 0); t < nt && edges[static_cast<std::size_t>(t)] < b; ++t) {
    const double lo = std::max(a, edges[static_cast<std::size_t>(t)]);
    const double extent = std::min(b, edges[static_cast<std::size_t>(t) + 1]) - lo;
    if (extent > 0.0) g.push_back({t, lo, src, extent});
  }
}

// Sorts the parts by target index, then where they start, and lays them out
// per target index with their fractions.
template <class Part>
void lay_out(std::vector<Gathered>& g, int ntarget, std::vector<Part>& parts, std::vector<std::int32_t>& start) {
  std::sort(g.begin(), g.end(), [](const Gathered& a, const Gathered& b) {
    return a.target != b.target ? a.target < b.target : a.key < b.key;
  });
  parts.clear();
  parts.reserve(g.size());
  start.assign(static_cast<std::size_t>(ntarget) + 1, 0);
  std::size_t k = 0;
  for (int t = 0; t < ntarget; ++t) {
    start[static_cast<std::size_t>(t)] = static_cast<std::int32_t>(parts.size());
    const std::size_t first = k;
    double total = 0.0;
    for (; k < g.size() && g[k].target == t; ++k) total += g[k].extent;
    for (std::size_t p = first; p < k; ++p) parts.push_back({g[p].src, g[p].extent, g[p].extent / total});
  }
  start[static_cast<std::size_t>(ntarget)] = static_cast<std::int32_t>(parts.size());
}

}  // namespace

RegridTarget RegridTarget::standard() {
  static const RegridTarget t = [] {
    RegridTarget r;
    std::vector<double> phi(kStandardLat), w(kStandardLat), lam(kStandardLon);
    grid_latitudes(kStandardLat, phi.data(), w.data());
    r.sin_lat_edges.resize(kStandardLat + 1);
    coarse_lat_edges(kStandardLat, phi.data(), r.sin_lat_edges.data());
    r.lon_edges.resize(kStandardLon + 1);
    grid_longitudes(kStandardLon, false, lam.data(), r.lon_edges.data());
    return r;
  }();
  return t;
}

CfRegrid::CfRegrid(std::span<const double> lon_edges, std::span<const double> lat_edges, std::string_view what,
                   RegridTarget target)
    : what_(what),
      src_lon_(lon_edges.begin(), lon_edges.end()),
      src_lat_(lat_edges.begin(), lat_edges.end()),
      target_(std::move(target)) {
  check_increasing(lon_edges, what, "longitude");
  check_increasing(lat_edges, what, "latitude");
  const int n = source_nlon();
  const int m = source_nlat();
  const double turn = lon_edges[static_cast<std::size_t>(n)] - lon_edges[0];
  if (std::fabs(turn - 360.0) > kTurnTolDeg) {
    bad_edges(what, "longitude edges do not go once around the globe (first, last)", lon_edges[0],
              lon_edges[static_cast<std::size_t>(n)]);
  }
  const std::vector<double>& tb = target_.lon_edges;
  const std::vector<double>& ts = target_.sin_lat_edges;
  const int ntl = target_.nlon();
  const int ntm = target_.nlat();

  // Longitudes. Every edge is brought into 0..360 degrees by whole turns (the
  // last is the first again), then into 0..2 pi radians; a column whose end
  // comes before its start goes across longitude 0.
  std::vector<double> tb_deg(tb.size());
  for (std::size_t k = 0; k < tb.size(); ++k) tb_deg[k] = tb[k] * kDegPerLon;
  const double turn_t = tb.back();
  const double shift = std::floor(lon_edges[0] / 360.0) * 360.0;
  std::vector<double> d(static_cast<std::size_t>(n) + 1), y(d.size());
  for (int k = 0; k < n; ++k) {
    double x = lon_edges[static_cast<std::size_t>(k)] - shift;
    if (x >= 360.0) x -= 360.0;
    d[static_cast<std::size_t>(k)] = x;
    y[static_cast<std::size_t>(k)] = std::min(snapped(x, tb_deg, tb, [](double v) { return v * kLonPerDeg; }), turn_t);
  }
  d[static_cast<std::size_t>(n)] = d[0];
  y[static_cast<std::size_t>(n)] = y[0];
  std::vector<Gathered> g;
  g.reserve(static_cast<std::size_t>(n) * 2 + static_cast<std::size_t>(ntl) * 2);
  for (int q = 0; q < n; ++q) {
    const std::size_t k = static_cast<std::size_t>(q);
    if (n > 1 && d[k + 1] > d[k]) {
      add_parts(tb, q, y[k], y[k + 1], g);
    } else {  // across longitude 0
      add_parts(tb, q, y[k], turn_t, g);
      add_parts(tb, q, 0.0, y[k + 1], g);
    }
  }
  lay_out(g, ntl, col_parts_, col_start_);

  // Latitudes, as sines; edges beyond the poles are the poles.
  std::vector<double> ts_deg(ts.size());
  for (std::size_t k = 0; k < ts.size(); ++k) ts_deg[k] = std::asin(std::clamp(ts[k], -1.0, 1.0)) * kDegPerRad;
  std::vector<double> s(static_cast<std::size_t>(m) + 1);
  for (int k = 0; k <= m; ++k) {
    const double e = lat_edges[static_cast<std::size_t>(k)];
    if (e <= -90.0) {
      s[static_cast<std::size_t>(k)] = -1.0;
    } else if (e >= 90.0) {
      s[static_cast<std::size_t>(k)] = 1.0;
    } else {
      s[static_cast<std::size_t>(k)] = snapped(e, ts_deg, ts, [](double x) { return std::sin(x * kRadPerDeg); });
    }
  }
  g.clear();
  for (int r = 0; r < m; ++r) add_parts(ts, r, s[static_cast<std::size_t>(r)], s[static_cast<std::size_t>(r) + 1], g);
  lay_out(g, ntm, row_parts_, row_start_);
}

bool CfRegrid::matches(std::span<const double> lon_edges, std::span<const double> lat_edges,
                       const RegridTarget& target) const {
  return std::ranges::equal(lon_edges, src_lon_) && std::ranges::equal(lat_edges, src_lat_) && target == target_;
}

double CfRegrid::target_area(std::size_t c) const {
  const std::size_t nt = static_cast<std::size_t>(target_.nlon());
  const std::size_t i = c % nt, j = c / nt;
  return (target_.sin_lat_edges[j + 1] - target_.sin_lat_edges[j]) * (target_.lon_edges[i + 1] - target_.lon_edges[i]);
}

std::vector<RegridOverlap> CfRegrid::overlaps(std::size_t c) const {
  const std::size_t nt = static_cast<std::size_t>(target_.nlon());
  const std::size_t i = c % nt, j = c / nt;
  const std::int64_t n = source_nlon();
  std::vector<RegridOverlap> v;
  for (std::int32_t rp = row_start_[j]; rp < row_start_[j + 1]; ++rp) {
    const Part& row = row_parts_[static_cast<std::size_t>(rp)];
    for (std::int32_t cp = col_start_[i]; cp < col_start_[i + 1]; ++cp) {
      const Part& col = col_parts_[static_cast<std::size_t>(cp)];
      v.push_back({col.src + n * row.src, row.extent * col.extent});
    }
  }
  return v;
}

void CfRegrid::apply(std::span<const double> field, std::span<double> out, double vmiss) const {
  if (field.size() != source_size() || out.size() != target_size()) {
    char num[160];
    std::snprintf(num, sizeof num, ": regridding %zu values onto %zu for a map of %d x %d onto %d x %d", field.size(),
                  out.size(), source_nlon(), source_nlat(), target_.nlon(), target_.nlat());
    throw Fatal(" *** Error: " + what_ + num);
  }
  const int ntl = target_.nlon();
  const int ntm = target_.nlat();
  const std::size_t n = static_cast<std::size_t>(source_nlon());
  std::vector<double> sum(static_cast<std::size_t>(ntl)), weight(static_cast<std::size_t>(ntl));
  for (int j = 0; j < ntm; ++j) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(weight.begin(), weight.end(), 0.0);
    for (std::int32_t rp = row_start_[static_cast<std::size_t>(j)]; rp < row_start_[static_cast<std::size_t>(j) + 1];
         ++rp) {
      const Part& row = row_parts_[static_cast<std::size_t>(rp)];
      const double* src = field.data() + n * static_cast<std::size_t>(row.src);
      for (int i = 0; i < ntl; ++i) {
        double s = 0.0, w = 0.0;
        for (std::int32_t cp = col_start_[static_cast<std::size_t>(i)];
             cp < col_start_[static_cast<std::size_t>(i) + 1]; ++cp) {
          const Part& col = col_parts_[static_cast<std::size_t>(cp)];
          const double v = src[col.src];
          if (v == vmiss || v == kMissing || !std::isfinite(v)) continue;
          const double f = row.fraction * col.fraction;
          s += f * v;
          w += f;
        }
        sum[static_cast<std::size_t>(i)] += s;
        weight[static_cast<std::size_t>(i)] += w;
      }
    }
    double* o = out.data() + static_cast<std::size_t>(ntl) * static_cast<std::size_t>(j);
    for (int i = 0; i < ntl; ++i) {
      const double w = weight[static_cast<std::size_t>(i)];
      o[i] = w > 0.0 ? sum[static_cast<std::size_t>(i)] / w : kMissing;
    }
  }
}

}  // namespace vantor
