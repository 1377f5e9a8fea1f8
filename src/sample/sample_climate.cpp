// Base fields of the synthetic climate: temperature, water cycle, clouds, radiation, pressure.
#include "sample/sample_climate.h"

#include <algorithm>
#include <cmath>

#include "sample/atmosphere_column.h"
#include "sample/smooth_noise.h"

namespace vantor::sample {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kSolar = 1367.0;     // W/m2
constexpr double kFreeze = 271.35;    // sea water freezes, K

double clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// Daily mean insolation at the top of the atmosphere.
double insolation(double lat_deg, double day) {
  const double decl = 23.44 * kRad * std::sin(2.0 * kPi * (day - 80.0) / 365.0);
  const double phi = lat_deg * kRad;
  const double x = clamp(-std::tan(phi) * std::tan(decl), -1.0, 1.0);
  const double h0 = std::acos(x);
  const double q = kSolar / kPi * (h0 * std::sin(phi) * std::sin(decl) + std::cos(phi) * std::cos(decl) * std::sin(h0));
  return std::max(q, 0.0);
}

void resize(MonthState& m, int n) {
  for (auto* v : {&m.tann, &m.ts, &m.ts2, &m.dtr, &m.icef, &m.iceh, &m.precip, &m.conv, &m.snowfrac, &m.wet,
                  &m.evap, &m.evap_land, &m.cloud, &m.solin, &m.sfc_solar, &m.alb_v, &m.alb_n, &m.alb_clr,
                  &m.alb_p, &m.olr_clr, &m.olr, &m.snowh, &m.lai, &m.hflr, &m.frla, &m.qflux, &m.pslev, &m.ps}) {
    v->assign(static_cast<std::size_t>(n), 0.0);
  }
}

// What one point of one month starts from.
struct Point {
  std::size_t p;
  double lat, lon, sphi, cphi, s2;
  int code;            // surface code
  double land, inland;  // land fractions, near and wide
  double z;             // topography, m
  double upslope;       // rise of the topography from the cell to the west, m
  double season_l, season_o;  // +1 in the hemisphere's summer, over land and over the ocean
  double noise_t, noise_p, noise_c, noise_ps;  // member noise
  double warming;
};

// Surface temperature, air temperature and sea ice.
void temperature(const Point& q, MonthState& m) {
  double tann = 302.5 - 30.0 * q.s2 - 22.0 * q.s2 * q.s2 - 3.5 * q.land * q.s2 - 0.0065 * q.z;
  tann += 5.0 * bump(q.lat - 62.0, 10.0) * bump(lon_diff(q.lon, 355.0), 28.0) * (1.0 - 0.5 * q.land);  // North Atlantic drift
  tann -= 1.8 * bump(q.lat, 6.0) * bump(lon_diff(q.lon, 255.0), 28.0);   // equatorial cold tongue
  tann += 0.8 * bump(q.lat, 12.0) * bump(lon_diff(q.lon, 140.0), 40.0);  // warm pool
  tann += q.warming * (0.7 + 1.3 * q.s2 + 0.4 * q.land);
  const double as = std::fabs(q.sphi);
  const double amp = (1.2 + 7.0 * as) * (1.0 - q.land) + (1.5 + 27.0 * std::pow(as, 1.4)) * q.land;
  double t = tann + amp * (q.land * q.season_l + (1.0 - q.land) * q.season_o);
  t += q.noise_t * (0.3 + 0.5 * as + 0.8 * q.land * as);
  double icef = 0.0;
  if (q.code == 0) {
    icef = clamp((kFreeze + 1.0 - t) / 6.0, 0.0, 1.0);
    t = icef * t + (1.0 - icef) * std::max(t, kFreeze);
  }
  m.tann[q.p] = tann;
  m.icef[q.p] = icef;
  m.iceh[q.p] = icef * (1.0 + 2.0 * icef) * (q.lat > 0 ? 1.3 : 0.7);
  m.ts2[q.p] = t - 0.15 - 0.45 * q.land;
  m.ts[q.p] = t;
}

// Precipitation: the rain belt (weaker over land), the storm tracks (weaker
// deep inside the continents), the summer monsoons, the dry subtropics and
// deserts, the warm pool, the cold tongue, and the upslope side of mountains
// in the westerlies.
void precipitation(const Point& q, MonthState& m) {
  const double alat = std::fabs(q.lat);
  double pr = 0.5 + 9.0 * bump(q.lat - m.itcz, 7.0) * (1.0 - 0.35 * q.land) +
              3.2 * bump(alat - 47.0, 11.0) * (1.0 - 0.25 * q.season_o) * (1.0 - 0.7 * q.inland * q.inland);
  pr *= 1.0 - 0.78 * bump(alat - 23.0, 7.5) * (0.55 + 0.45 * q.land);
  pr += 6.0 * q.land * std::max(0.0, q.season_l) * bump(alat - 15.0, 6.0) * (1.0 + 0.8 * bump(lon_diff(q.lon, 85.0), 30.0));
  pr *= 1.0 - 0.6 * q.land * bump(alat - 25.0, 7.0);
  pr += 3.5 * bump(q.lat - 3.0, 10.0) * bump(lon_diff(q.lon, 140.0), 35.0);
  pr -= 4.0 * bump(q.lat, 6.0) * bump(lon_diff(q.lon, 245.0), 28.0);
  pr += 0.002 * std::max(0.0, q.upslope) * bump(alat - 52.0, 12.0);
  pr = 1.4 * std::max(0.15, pr) * (0.3 + 0.7 * q.cphi);
  if (q.code == 2) pr *= 1.0 - 0.7 * std::min(1.0, q.z / 3000.0);
  pr *= std::max(0.2, 1.0 + 0.12 * q.noise_p);
  pr = pr * (1.0 + 0.025 * q.warming) + 0.4 * q.warming * bump(q.lat - m.itcz, 7.0);
  m.precip[q.p] = pr;
  m.conv[q.p] = pr * (0.15 + 0.65 * bump(q.lat, 22.0));
  m.snowfrac[q.p] = clamp((274.0 - m.ts2[q.p]) / 5.0, 0.0, 1.0);
}

// Soil wetness, evaporation, snow, vegetation and the diurnal range.
void land_surface(const Point& q, MonthState& m) {
  const std::size_t p = q.p;
  const double pr = m.precip[p];
  const double t = m.ts[p];
  const double wet = q.code == 1 ? clamp(0.12 + 0.7 * pr / (pr + 2.0) + 0.15 * m.snowfrac[p], 0.05, 0.95)
                                 : (q.code == 2 ? 0.9 : 0.0);
  m.wet[p] = wet;
  const double e_ocean = (0.65 + 4.2 * q.cphi * q.cphi * (1.0 - 0.35 * bump(q.lat, 7.0))) * (1.0 - 0.9 * m.icef[p]);
  const double e_land =
      q.code == 2 ? 0.1 : std::min(0.85 * pr + 0.2, (0.2 + 3.6 * wet) * clamp((t - 263.0) / 32.0, 0.03, 1.1));
  m.evap_land[p] = e_land;
  m.evap[p] = (q.land * e_land + (1.0 - q.land) * e_ocean) * (1.0 + 0.02 * q.warming);
  m.snowh[p] = q.code == 1 ? clamp((271.5 - t) / 12.0, 0.0, 1.0) * (0.35 + 0.6 * pr / (pr + 1.0))
                           : (q.code == 2 ? 1.5 : 0.15 * m.icef[p]);
  m.lai[p] = q.code == 1 ? (0.25 + 5.2 * std::pow(wet, 1.6)) * clamp((t - 270.0) / 18.0, 0.0, 1.0) +
                               1.6 * bump(std::fabs(q.lat) - 60.0, 8.0) * clamp((t - 255.0) / 10.0, 0.3, 1.0)
                         : 0.0;
  m.dtr[p] = 2.5 + 11.0 * q.land * (1.0 - wet) * (0.5 + 0.5 * q.cphi);
}

// Clouds, albedos, radiation and the surface heat fluxes; returns the net
// heat flux into the ocean at an ocean point (0 elsewhere).
double clouds_and_radiation(const Point& q, double solin, MonthState& m) {
  const std::size_t p = q.p;
  const double t = m.ts[p];
  const double wet = m.wet[p];
  const double icef = m.icef[p];
  const double alat = std::fabs(q.lat);
  double cl = 0.32 + 0.38 * bump(q.lat - m.itcz, 9.0) + 0.33 * bump(alat - 58.0, 14.0) -
              0.22 * bump(alat - 23.0, 8.0) * (0.5 + 0.5 * q.land) +
              0.25 * (1.0 - q.land) * bump(q.lat + 18.0, 8.0) * bump(lon_diff(q.lon, 275.0), 20.0);
  cl = clamp(cl + 0.05 * q.noise_c, 0.06, 0.93);
  m.cloud[p] = cl;
  m.solin[p] = solin;
  const double sc = clamp(m.snowh[p] / 0.08, 0.0, 1.0);
  double alb;
  if (q.code == 0) {
    alb = 0.065 * (1.0 - icef) + 0.62 * icef;
  } else if (q.code == 2) {
    alb = 0.8;
  } else {
    const double bare = 0.13 + 0.22 * (1.0 - wet) * (1.0 - std::min(1.0, m.lai[p] / 3.0));
    alb = (1.0 - sc) * bare + sc * (0.72 - 0.2 * std::min(1.0, m.lai[p] / 4.0));
  }
  m.alb_v[p] = q.code == 1 ? clamp(alb * (0.62 + 0.45 * sc), 0.02, 0.95) : alb;
  m.alb_n[p] = clamp(2.0 * alb - m.alb_v[p], 0.02, 0.95);
  m.alb_clr[p] = 0.07 + 0.78 * alb + 0.03 * (1.0 - q.cphi);
  m.alb_p[p] = m.alb_clr[p] + (1.0 - m.alb_clr[p]) * 0.42 * cl * (0.8 + 0.2 * q.cphi);
  m.sfc_solar[p] = solin * (0.78 - 0.42 * cl);
  m.olr_clr[p] = std::max(110.0, 224.0 + 1.9 * (t - 273.16) - 22.0 * bump(q.lat, 16.0));
  m.olr[p] = m.olr_clr[p] - 55.0 * cl * (0.6 + 0.6 * bump(q.lat - m.itcz, 10.0));
  m.frla[p] = std::max(8.0, 28.0 + (1.0 - 0.75 * cl) * (48.0 + 0.6 * (t - 273.16)) * (1.0 - 0.3 * bump(q.lat, 20.0)));
  const double h_ocean = (10.0 + 22.0 * q.s2 * std::max(0.0, -q.season_o)) * (1.0 - icef) - 5.0 * icef;
  const double h_land = q.code == 2 ? -18.0
                                    : 4.0 + 50.0 * (1.0 - wet) * std::max(0.0, solin - 80.0) / 380.0 * (1.0 - sc) - 12.0 * sc;
  m.hflr[p] = q.land * h_land + (1.0 - q.land) * h_ocean;
  if (q.code != 0) return 0.0;
  const double absorbed = m.sfc_solar[p] * (0.47 * (1.0 - m.alb_v[p]) + 0.53 * (1.0 - m.alb_n[p]));
  return absorbed - m.frla[p] - m.hflr[p] - m.evap[p] * (2510400.0 / 86400.0);
}

// Sea-level pressure (Pa): the rain belt's trough, the subtropical highs, the
// subpolar lows, winter highs and summer lows over the continents, the
// Aleutian and Icelandic lows; and the surface pressure below it.
void pressure(const Point& q, MonthState& m) {
  const double alat = std::fabs(q.lat);
  double slp = -3.0 * bump(q.lat - m.itcz, 8.0) + 8.0 * bump(alat - 32.0, 9.0) -
               12.0 * bump(alat - 62.0, 9.0) * (1.0 - 0.4 * q.season_o) + 4.0 * bump(alat - 85.0, 6.0);
  slp += 15.0 * q.land * std::max(0.0, -q.season_l) * bump(alat - 50.0, 15.0);
  slp -= 8.0 * q.land * std::max(0.0, q.season_l) * bump(alat - 30.0, 12.0);
  slp -= 10.0 * std::max(0.0, -q.season_o) * bump(lon_diff(q.lon, 185.0), 30.0) * bump(q.lat - 52.0, 8.0);
  slp -= 10.0 * std::max(0.0, -q.season_o) * bump(lon_diff(q.lon, 330.0), 30.0) * bump(q.lat - 62.0, 8.0);
  slp += 1.5 * q.noise_ps * (0.3 + std::fabs(q.sphi));
  m.pslev[q.p] = 101325.0 + 100.0 * slp;
  const double t = m.ts[q.p];
  m.ps[q.p] = m.pslev[q.p] * std::exp(-9.80616 * q.z / (287.04 * (t + 0.00325 * q.z)));
}

}  // namespace

double mid_month_day(int month) {
  double start = 0.0;
  for (int k = 1; k < month; ++k) start += kMonthDays[static_cast<std::size_t>(k - 1)];
  return start + 0.5 * kMonthDays[static_cast<std::size_t>(month - 1)];
}

void compute_month(const SampleGrid& g, const RunClimate& run, int month, MonthState& m) {
  const int n = g.points();
  resize(m, n);
  m.month = month;
  m.day = mid_month_day(month);
  const double s_land = std::cos(2.0 * kPi * (m.day - 196.5) / 365.0);   // +1 in mid-July
  const double s_ocean = std::cos(2.0 * kPi * (m.day - 227.5) / 365.0);  // the ocean lags a month
  m.itcz = 5.0 + 7.0 * s_ocean;

  // Member noise: one pattern per quantity, month and member.
  const bool noisy = run.member != 0;
  const std::uint64_t base = mix_seed(static_cast<std::uint64_t>(run.member), static_cast<std::uint64_t>(month));
  std::vector<double> noise[4];
  for (int k = 0; k < 4; ++k) {
    if (noisy) {
      SmoothNoise(mix_seed(base, static_cast<std::uint64_t>(k + 1))).fill(g.lon, g.lat, noise[k]);
    } else {
      noise[k].assign(static_cast<std::size_t>(n), 0.0);
    }
  }

  double ocean_sum = 0.0, ocean_area = 0.0;
  for (int j = 0; j < g.nlat; ++j) {
    Point q{};
    q.lat = g.lat[static_cast<std::size_t>(j)];
    q.sphi = std::sin(q.lat * kRad);
    q.cphi = std::cos(q.lat * kRad);
    q.s2 = q.sphi * q.sphi;
    const double hem = std::tanh(q.lat / 10.0);
    q.season_l = hem * s_land;
    q.season_o = hem * s_ocean;
    q.warming = run.warming;
    const double solin = insolation(q.lat, m.day);
    for (int i = 0; i < g.nlon; ++i) {
      q.p = g.index(i, j);
      q.lon = g.lon[static_cast<std::size_t>(i)];
      q.code = g.code[q.p];
      q.land = g.land[q.p];
      q.inland = g.inland[q.p];
      q.z = g.topo[q.p];
      q.upslope = q.z - g.topo[g.index((i + g.nlon - 1) % g.nlon, j)];
      q.noise_t = noise[0][q.p];
      q.noise_p = noise[1][q.p];
      q.noise_c = noise[2][q.p];
      q.noise_ps = noise[3][q.p];
      temperature(q, m);
      precipitation(q, m);
      land_surface(q, m);
      const double into_ocean = clouds_and_radiation(q, solin, m);
      if (q.code == 0) {
        m.qflux[q.p] = into_ocean;
        ocean_sum += into_ocean * g.weight[static_cast<std::size_t>(j)];
        ocean_area += g.weight[static_cast<std::size_t>(j)];
      }
      pressure(q, m);
    }
  }
  // The ocean takes up no heat on the whole: remove the mean of its flux.
  const double mean = ocean_area > 0.0 ? ocean_sum / ocean_area : 0.0;
  for (int p = 0; p < n; ++p) {
    if (g.code[static_cast<std::size_t>(p)] == 0) m.qflux[static_cast<std::size_t>(p)] -= mean;
  }
  // The land model's skin temperature: warmer than the air over land by day.
  if (run.land_skin) {
    for (int j = 0; j < g.nlat; ++j) {
      const double season_l = std::tanh(g.lat[static_cast<std::size_t>(j)] / 10.0) * s_land;
      for (int i = 0; i < g.nlon; ++i) {
        const std::size_t p = g.index(i, j);
        if (g.code[p] == 1) m.ts[p] += 0.6 + 0.9 * std::max(0.0, season_l);
      }
    }
  }
}

void compute_run(const SampleGrid& g, const RunClimate& run, RunMonths& out) {
  for (int k = 1; k <= 12; ++k) {
    MonthState& m = out[static_cast<std::size_t>(k - 1)];
    compute_month(g, run, k, m);
    compute_columns(g, m);
  }
}

}  // namespace vantor::sample
