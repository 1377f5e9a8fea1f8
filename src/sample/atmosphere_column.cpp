// Vertical profiles of the synthetic atmosphere.
#include "sample/atmosphere_column.h"

#include <algorithm>
#include <cmath>

namespace vantor::sample {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
// Gas constant of dry air (J/(kg K)).
constexpr double kRd = 287.04;
constexpr double kGrav = 9.80616;

double clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// Saturation specific humidity over water at temperature t (K) and pressure p (Pa).
double qsat(double t, double p) {
  // Saturation vapour pressure over water in Pa, from a Magnus-type exponential in the Celsius
  // temperature.
  const double es = 611.2 * std::exp(17.67 * (t - 273.15) / (t - 29.65));
  // Converts vapour pressure to specific humidity. Flooring the denominator at 0.1·p keeps q
  // finite where es nears p, at low pressure or high temperature.
  return 0.622 * es / std::max(p - 0.378 * es, 0.1 * p);
}

// The level dependence shared by every column.
struct LevelProfiles {
  std::array<double, kLevels> sigma{}, log_inv{}, jet{}, low{}, sine{}, rh{}, dry{};
};

// Built once on first use through a static local, then shared by every column function.
const LevelProfiles& profiles() {
  static const LevelProfiles lp = [] {
    LevelProfiles l;
    // Nineteen interfaces bound the 18 layers. Each level's sigma is the midpoint, so level 1 is
    // 0.004.
    constexpr std::array<double, kLevels + 1> edges{0.0,   0.008, 0.022, 0.049, 0.083, 0.118, 0.163,
                                                    0.219, 0.288, 0.367, 0.456, 0.551, 0.649, 0.744,
                                                    0.831, 0.903, 0.956, 0.985, 1.0};
    for (std::size_t k = 0; k < kLevels; ++k) {
      const double s = 0.5 * (edges[k] + edges[k + 1]);
      l.sigma[k] = s;
      l.log_inv[k] = std::log(1.0 / s);
      // Gaussian in log sigma: 1 at sigma 0.22. At sigma 0.66, r ≈ log(3)/1.1 ≈ 1.0, giving about
      // 0.37.
      const double r = std::log(s / 0.22) / 1.1;  // the jet lies near sigma 0.22
      l.jet[k] = std::exp(-r * r);
      // 0 above sigma 0.35, rising linearly to 1 at sigma 0.95 and below.
      l.low[k] = clamp((s - 0.35) / 0.6, 0.0, 1.0);  // the boundary layer
      // Zero at both ends and largest at sigma 0.5: the vertical shape of omega.
      l.sine[k] = std::sin(kPi * s);
      l.rh[k] = 0.82 * std::pow(s, 0.7);
      // At sigma 0.1 the humidity is scaled by (0.5)² = 0.25.
      l.dry[k] = s < 0.2 ? (s / 0.2) * (s / 0.2) : 1.0;  // the stratosphere is dry
    }
    return l;
  }();
  return lp;
}

}  // namespace

const std::array<double, kLevels>& sigma_levels() { return profiles().sigma; }

// Must run for month m before any column_* call, since those read m.column. Each of the ten arrays
// is first resized to the grid's points and zeroed.
void compute_columns(const SampleGrid& g, MonthState& m) {
  ColumnCoefficients& c = m.column;
  const std::size_t n = static_cast<std::size_t>(g.points());
  for (auto* v : {&c.tropopause, &c.u_jet, &c.u_low, &c.v_over, &c.v_eddy, &c.v_monsoon, &c.v_const, &c.omega,
                  &c.rh_moist, &c.rh_dry}) {
    v->assign(n, 0.0);
  }
  // Seasonal phase: +1 at day 227.5 and -1 half a year later.
  const double s_ocean = std::cos(2.0 * kPi * (m.day - 227.5) / 365.0);
  for (int j = 0; j < g.nlat; ++j) {
    const double lat = g.lat[static_cast<std::size_t>(j)];
    const double alat = std::fabs(lat);
    const double sphi = std::sin(lat * kRad);
    // tanh flips sign across the equator, so the two hemispheres always get opposite seasons.
    const double s = std::tanh(lat / 10.0) * s_ocean;  // +1 in the hemisphere's summer
    const double north = lat > 0 ? 1.0 : 0.0;
    // In the north the jet is 12 m/s when s = 1 and 36 m/s when s = -1; the south ranges from 24
    // to 36.
    const double jet_amp = north * (24.0 - 12.0 * s) + (1.0 - north) * (30.0 - 6.0 * s);
    const double zonal_jet = jet_amp * bump(alat - (32.0 + 8.0 * s), 11.0);
    const double u_sfc = -6.5 * bump(alat - 14.0, 10.0) + 7.5 * bump(alat - 50.0, 11.0) - 2.5 * bump(alat - 78.0, 7.0);
    const double x = lat - 0.6 * m.itcz;
    const double hadley = -2.5 * std::tanh(x / 8.0) * bump(x, 25.0);
    const double ferrel = 0.8 * std::tanh(lat / 10.0) * bump(alat - 45.0, 10.0);
    const double eddy_lat = 4.0 * bump(alat - 45.0, 15.0);
    const double monsoon_lat = 2.0 * s * bump(alat - 15.0, 10.0) * std::tanh(lat / 5.0);
    const double omega = -0.07 * bump(lat - m.itcz, 7.0) + 0.025 * bump(alat - 25.0, 10.0) - 0.02 * bump(alat - 55.0, 12.0);
    const double moist = 0.12 * bump(lat - m.itcz, 10.0);
    const double subtropics = 0.25 * bump(alat - 25.0, 8.0);
    for (int i = 0; i < g.nlon; ++i) {
      const double lon = g.lon[static_cast<std::size_t>(i)];
      const std::size_t p = g.index(i, j);
      const double land = g.land[p];
      // 198 K at the equator, rising with sin² of latitude to 220 K at the poles.
      c.tropopause[p] = 198.0 + 22.0 * sphi * sphi;
      // The jet is strongest over East Asia and the western Pacific.
      c.u_jet[p] = zonal_jet + 14.0 * (1.0 - 0.5 * s) * bump(lon_diff(lon, 150.0), 40.0) * bump(lat - 35.0, 8.0);
      // Land cuts the low-level wind by 45%.
      c.u_low[p] = u_sfc * (1.0 - 0.45 * land);
      c.v_over[p] = hadley + ferrel;
      c.v_eddy[p] = eddy_lat * std::sin(2.0 * (lon - 120.0) * kRad);
      c.v_monsoon[p] = land * monsoon_lat;
      c.v_const[p] = 0.6 * std::cos((lon - 30.0) * kRad) * std::cos(lat * kRad);
      c.omega[p] = omega;
      c.rh_moist[p] = moist;
      // Dry land adds up to 0.3 to the drying, scaled by 1 - wet.
      c.rh_dry[p] = subtropics + 0.3 * land * (1.0 - m.wet[p]);
    }
  }
}

double column_t(const MonthState& m, std::size_t p, int k) {
  const LevelProfiles& l = profiles();
  // k is 1-based, from 1 at the top to 18 at the ground, and is not range-checked.
  const std::size_t kk = static_cast<std::size_t>(k - 1);
  const double ts = m.ts2[p];
  // Hypsometric height of the level, using a fixed layer temperature of ts - 20 and ln(1/sigma).
  const double height = kRd * (ts - 20.0) / kGrav * l.log_inv[kk];
  // Lapse rate of 6.5 K/km, floored at the point's tropopause temperature.
  double t = std::max(ts - 0.0065 * height, m.column.tropopause[p]);
  // Warming above sigma 0.12. At level 1 (sigma 0.004) this adds 6·ln 30 ≈ 20 K.
  if (l.sigma[kk] < 0.12) t += 6.0 * std::log(0.12 / l.sigma[kk]);
  return t;
}

double column_rh(const MonthState& m, std::size_t p, int k) {
  const LevelProfiles& l = profiles();
  const std::size_t kk = static_cast<std::size_t>(k - 1);
  // The clamp to 0.03..0.98 comes before the stratospheric factor, so levels above sigma 0.2 can
  // fall below 0.03.
  return clamp(l.rh[kk] + m.column.rh_moist[p] - m.column.rh_dry[p] * l.sigma[kk], 0.03, 0.98) * l.dry[kk];
}

double column_q(const MonthState& m, std::size_t p, int k) {
  const double sigma = profiles().sigma[static_cast<std::size_t>(k - 1)];
  // The level's pressure is taken as sigma times surface pressure.
  return column_rh(m, p, k) * qsat(column_t(m, p, k), sigma * m.ps[p]);
}

double column_u(const MonthState& m, std::size_t p, int k) {
  const LevelProfiles& l = profiles();
  const std::size_t kk = static_cast<std::size_t>(k - 1);
  return m.column.u_jet[p] * l.jet[kk] + m.column.u_low[p] * l.low[kk];
}

double column_v(const MonthState& m, std::size_t p, int k) {
  const LevelProfiles& l = profiles();
  const std::size_t kk = static_cast<std::size_t>(k - 1);
  const ColumnCoefficients& c = m.column;
  // The overturning factor low - 1.3·jet changes sign with height, so low-level and upper flow
  // oppose each other. v_const is added at every level.
  return c.v_over[p] * (l.low[kk] - 1.3 * l.jet[kk]) + c.v_eddy[p] * (0.5 + l.jet[kk]) +
         c.v_monsoon[p] * (l.low[kk] - l.jet[kk]) + c.v_const[p];
}

double column_omega(const MonthState& m, std::size_t p, int k) {
  return m.column.omega[p] * profiles().sine[static_cast<std::size_t>(k - 1)];
}

double height_of_pressure(const SampleGrid& g, const MonthState& m, int i, int j, double pressure) {
  const std::size_t p = g.index(i, j);
  const double lat = g.lat[static_cast<std::size_t>(j)];
  const double lon = g.lon[static_cast<std::size_t>(i)];
  const double z = g.topo[p];
  // Surface temperature carried down to sea level at 6.5 K/km, capped at 303 K.
  const double t_sl = std::min(m.ts2[p] + 0.0065 * z, 303.0);
  // Negative when the surface lies below sea-level pressure's level, that is, when pressure
  // exceeds pslev.
  const double ln = std::log(m.pslev[p] / pressure);
  // Mean temperature of the layer from sea level up to the pressure surface.
  const double depth = kRd * t_sl / kGrav * ln;
  const double t_mean = std::max(t_sl - 0.0065 * 0.5 * depth, 240.0);
  // Two passes. For ts2 288 K at z 0, pslev 101325 and pressure 50000: ln ≈ 0.706, depth ≈ 5950 m,
  // t_mean ≈ 268.7 K, h ≈ 5550 m.
  double h = kRd * t_mean / kGrav * ln;
  // Stationary troughs over East Asia and eastern North America, deeper in winter.
  const double s_ocean = std::cos(2.0 * kPi * (m.day - 227.5) / 365.0);
  // Between 0 and 1, and non-zero only in the hemisphere where s is negative.
  const double winter = std::max(0.0, -std::tanh(lat / 10.0) * s_ocean);
  // Troughs deepen with height up to ln 1.6, where pressure is about pslev/5. After that they
  // deepen no further, to at most 112 m at the trough centres.
  const double level_weight = std::min(1.0, ln / 1.6);
  h -= level_weight * 70.0 * (1.0 + 0.6 * winter) *
       (bump(lon_diff(lon, 140.0), 25.0) + 0.8 * bump(lon_diff(lon, 285.0), 25.0)) * bump(lat - 45.0, 12.0);
  return h;
}

}  // namespace vantor::sample
