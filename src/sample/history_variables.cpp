// The variable table of the sample histories and the value of every variable.
#include "sample/history_variables.h"

#include <algorithm>
#include <cmath>

#include "sample/atmosphere_column.h"
#include "sample/observed_climate.h"

namespace vantor::sample {

namespace {

// 1 mm/day is 0.001 m over 86400 s.
constexpr double kMmDayToMs = 1.0 / 86400000.0;  // mm/day to m/s
// 1 mm/day of water is 1 kg m-2 per day, so the flux is 2510400 / 86400 ≈ 29.06 W/m2 per mm/day.
constexpr double kLatent = 2510400.0 / 86400.0;  // W/m2 per mm/day of evaporation

// A variable belongs to a set when its sets mask shares a bit with it; these masks cover every
// atmosphere or every surface set.
constexpr unsigned kAtmAll = kAtmFull | kAtmLean | kAtmT42 | kAtmR15 | kAtmRaw;
constexpr unsigned kSrfAll = kSrfFull | kSrfLean;

// Fill every point of a slice with f(point index).
template <class F>
void each(const SliceArgs& a, float* out, F f) {
  // p is the linear point index in field order; f returns a double that is narrowed to float.
  const int n = a.g.points();
  for (int p = 0; p < n; ++p) out[p] = static_cast<float>(f(static_cast<std::size_t>(p)));
}

// Fill every point with f(month, point, level) at the slice's level.
template <class F>
void columns(const SliceArgs& a, float* out, F f) {
  const int n = a.g.points();
  // The month state and level come from the slice, so one column function serves every level.
  for (int p = 0; p < n; ++p) out[p] = static_cast<float>(f(a.m, static_cast<std::size_t>(p), a.level));
}

void at_pressure(const SliceArgs& a, float* out, double pressure) {
  for (int j = 0; j < a.g.nlat; ++j) {
    // Each height is computed from the point's (i, j) column at the given pressure.
    for (int i = 0; i < a.g.nlon; ++i) out[a.g.index(i, j)] = static_cast<float>(height_of_pressure(a.g, a.m, i, j, pressure));
  }
}

double surface_wind(const SliceArgs& a, std::size_t p) {
  // Level kLevels is passed as the lowest model level.
  const double u = column_u(a.m, p, kLevels);
  const double v = column_v(a.m, p, kLevels);
  // Longitude varies fastest, so the row is p / nlon.
  const int j = static_cast<int>(p) / a.g.nlon;
  // The speed is 1.25 times the lowest-level wind, plus 1.2 m/s, plus 2 × bump(|lat| - 55, 12).
  return 1.25 * std::sqrt(u * u + v * v) + 1.2 + 2.0 * bump(std::fabs(a.g.lat[static_cast<std::size_t>(j)]) - 55.0, 12.0);
}

double stress(const SliceArgs& a, std::size_t p, bool eastward) {
  // Points with code 0 use the smaller drag coefficient; every other code uses 3e-3.
  const double drag = a.g.code[p] == 0 ? 1.3e-3 : 3.0e-3;
  const double comp = eastward ? column_u(a.m, p, kLevels) : column_v(a.m, p, kLevels);
  // The stress is 1.225 × drag × speed × component, so TAUX and TAUY follow the sign of u and v.
  return 1.225 * drag * surface_wind(a, p) * comp;
}

double visible_in(const MonthState& m, std::size_t p) { return 0.47 * m.sfc_solar[p]; }
double near_ir_in(const MonthState& m, std::size_t p) { return 0.53 * m.sfc_solar[p]; }
// The canopy fraction is LAI / 3, capped at 0.95.
double canopy(const MonthState& m, std::size_t p) { return std::min(0.95, m.lai[p] / 3.0); }

// Soil layer k (1..6): wetness and the frozen part of the soil water.
double soil_wet(const SliceArgs& a, std::size_t p, int k) {
  // Only code 1 gets layered soil; code 2 is fixed at 0.9 and every other code 0. For example, w =
  // 0.5 in layer 3 gives 0.5 + 0.08 - 0.02 = 0.56.
  if (a.g.code[p] != 1) return a.g.code[p] == 2 ? 0.9 : 0.0;
  const double w = a.m.wet[p];
  return std::clamp(w + 0.04 * (k - 1) - 0.02 * (k - 1) * (1.0 - w), 0.03, 0.98);
}
double soil_ice(const SliceArgs& a, std::size_t p, int k) {
  if (a.g.code[p] != 1) return a.g.code[p] == 2 ? 0.95 : 0.0;
  // The layer temperature relaxes from ts2 toward tann with depth by a factor exp(-0.4(k-1)). The
  // frozen part is (272.8 - t) / 7, so t = 269.3 gives 0.5, and 265.8 or colder gives the cap
  // 0.95.
  const double t = a.m.tann[p] + (a.m.ts2[p] - a.m.tann[p]) * std::exp(-0.4 * (k - 1));
  return std::clamp((272.8 - t) / 7.0, 0.0, 0.95);
}

// Each layer becomes a plain function, which lets it sit in the constexpr FillFn tables below.
template <int K>
void wet_layer(const SliceArgs& a, float* out) {
  // The lambda captures nothing but `a`, and K is fixed at compile time.
  each(a, out, [&](std::size_t p) { return soil_wet(a, p, K); });
}
template <int K>
void ice_layer(const SliceArgs& a, float* out) {
  each(a, out, [&](std::size_t p) { return soil_ice(a, p, K); });
}

// This is the precipitation left after evaporation, never negative.
double excess_water(const MonthState& m, std::size_t p) { return std::max(0.0, m.precip[p] - m.evap[p]); }

std::vector<HistoryVariable> make_table() {
  std::vector<HistoryVariable> t;
  // Entries keep the order in which they are added, and variables_of returns them in that order.
  const auto add = [&t](const char* name, const char* units, VarShape shape, unsigned sets, FillFn fill) {
    t.push_back({name, units, shape, sets, fill});
  };
  const VarShape S = VarShape::Surface;
  const VarShape L = VarShape::Levels;

  // Surface type and temperatures.
  add("ORO", "FLAG", S, kAtmAll | kObs, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return static_cast<double>(a.g.code[p]); });
  });
  add("LMASK", "FLAG", S, kSrfAll, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return static_cast<double>(a.g.code[p]); });
  });
  add("TS", "K", S, kAtmAll | kSrfAll, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.ts[p]; }); });
  add("TS2", "K", S, kAtmAll | kSrfAll, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.ts2[p]; }); });
  add("TS2_M", "K", VarShape::MinMax, kAtmFull, [](const SliceArgs& a, float* o) {
    // Level 1 takes the minus sign, any other level the plus sign. The offset is half the diurnal
    // range plus 0.9 times the land fraction, so land spreads the two further apart.
    const double sign = a.level == 1 ? -1.0 : 1.0;
    each(a, o, [&](std::size_t p) { return a.m.ts2[p] + sign * (0.5 * a.m.dtr[p] + 0.9 * a.g.land[p]); });
  });
  add("T_CRUCD", "K", S, kObs, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) {
      const int i = static_cast<int>(p) % a.g.nlon;
      const int j = static_cast<int>(p) / a.g.nlon;
      return observed_air_temperature(a.m.ts2[p], a.g.lat[static_cast<std::size_t>(j)], a.g.lon[static_cast<std::size_t>(i)],
                                      a.g.land[p], a.m.day);
    });
  });
  add("T", "K", L, kAtmFull | kAtmT42 | kAtmR15 | kAtmRaw,
      [](const SliceArgs& a, float* o) { columns(a, o, column_t); });
  add("U", "M/S", L, kAtmFull | kAtmT42 | kAtmR15, [](const SliceArgs& a, float* o) { columns(a, o, column_u); });
  add("V", "M/S", L, kAtmFull | kAtmT42 | kAtmR15, [](const SliceArgs& a, float* o) { columns(a, o, column_v); });
  add("Q", "KG/KG", L, kAtmFull | kAtmT42, [](const SliceArgs& a, float* o) { columns(a, o, column_q); });
  add("RHUMID", "FRACTION", L, kAtmFull, [](const SliceArgs& a, float* o) { columns(a, o, column_rh); });
  add("VQ", "M/S KG/KG", L, kAtmFull, [](const SliceArgs& a, float* o) {
    // The product is taken level by level, at the slice's level.
    columns(a, o, [](const MonthState& m, std::size_t p, int k) { return column_v(m, p, k) * column_q(m, p, k); });
  });
  add("WQ", "PA/S KG/KG", L, kAtmFull, [](const SliceArgs& a, float* o) {
    columns(a, o, [](const MonthState& m, std::size_t p, int k) { return column_omega(m, p, k) * column_q(m, p, k); });
  });

  // Pressure and heights.
  add("PS", "PA", S, kAtmAll, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.ps[p]; }); });
  add("PSLEV", "PA", S, kAtmAll, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.pslev[p]; }); });
  add("TOPOG", "M", S, kAtmFull | kAtmLean | kAtmT42 | kAtmR15 | kSrfFull,
      [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.g.topo[p]; }); });
  // The unmodified topography: half way between the model's smoothed one and the raw one.
  add("TOPOGUN", "M", S, kAtmFull, [](const SliceArgs& a, float* o) {
    // This is the midpoint of the smoothed and raw topography.
    each(a, o, [&](std::size_t p) { return a.g.topo[p] + 0.5 * (a.g.topo_raw[p] - a.g.topo[p]); });
  });
  // The Z entries are single slices, one per pressure, each filled by height_of_pressure.
  add("Z200", "M", S, kAtmFull, [](const SliceArgs& a, float* o) { at_pressure(a, o, 20000.0); });
  add("Z500", "M", S, kAtmFull | kAtmLean | kAtmT42 | kAtmR15, [](const SliceArgs& a, float* o) { at_pressure(a, o, 50000.0); });
  add("Z850", "M", S, kAtmFull, [](const SliceArgs& a, float* o) { at_pressure(a, o, 85000.0); });

  // Water cycle: the atmosphere model writes water fluxes in m/s.
  add("PRECL", "M/S", S, kAtmAll | kSrfAll, [](const SliceArgs& a, float* o) {
    // Large-scale is total minus convective, so PRECL + PRECC equals PRECIP.
    each(a, o, [&](std::size_t p) { return (a.m.precip[p] - a.m.conv[p]) * kMmDayToMs; });
  });
  add("PRECC", "M/S", S, kAtmAll | kSrfAll, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.conv[p] * kMmDayToMs; });
  });
  add("PRECIP", "M/S", S, kAtmAll | kSrfAll, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.precip[p] * kMmDayToMs; });
  });
  add("AVAP", "M/S", S, kAtmAll | kSrfAll, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.evap[p] * kMmDayToMs; });
  });
  add("RAINF", "M/S", S, kAtmFull, [](const SliceArgs& a, float* o) {
    // The snow fraction splits precipitation, so RAINF + SNOWF equals PRECIP.
    each(a, o, [&](std::size_t p) { return a.m.precip[p] * (1.0 - a.m.snowfrac[p]) * kMmDayToMs; });
  });
  add("SNOWF", "M/S", S, kAtmFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.precip[p] * a.m.snowfrac[p] * kMmDayToMs; });
  });
  // The land-surface model writes its rain and snow in mm/day.
  add("RAINF", "mm/day", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.precip[p] * (1.0 - a.m.snowfrac[p]); });
  });
  add("SNOWF", "mm/day", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.precip[p] * a.m.snowfrac[p]; });
  });
  add("TRANSP", "M/S", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) {
      // Only code 1 transpires: 60% of land evaporation, scaled by LAI / 3 capped at 1.
      return a.g.code[p] == 1 ? 0.6 * a.m.evap_land[p] * std::min(1.0, a.m.lai[p] / 3.0) * kMmDayToMs : 0.0;
    });
  });
  add("RUNOFF", "M/S", S, kSrfAll, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) {
      const int c = a.g.code[p];
      // For example, an excess of 2 mm/day at wet 0.6 gives 2 × 0.5 = 1 mm/day; code 2 runs off
      // 30% of precipitation.
      const double r = c == 1 ? excess_water(a.m, p) * (0.2 + 0.5 * a.m.wet[p]) : (c == 2 ? 0.3 * a.m.precip[p] : 0.0);
      return r * kMmDayToMs;
    });
  });
  add("DRAIN", "M/S", S, kSrfAll, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) {
      // Drainage is the wet share of the excess plus 5% of precipitation, both weighted by wet; it
      // is 0 off code 1.
      const double d = a.g.code[p] == 1 ? excess_water(a.m, p) * 0.4 * a.m.wet[p] + 0.05 * a.m.precip[p] * a.m.wet[p] : 0.0;
      return d * kMmDayToMs;
    });
  });
  add("WPUD", "M", S, kSrfFull, [](const SliceArgs& a, float* o) {
    // Puddle water is split between liquid (here) and ice (WIPUD) by the snow fraction.
    each(a, o, [&](std::size_t p) { return a.g.code[p] == 1 ? 0.002 * a.m.wet[p] * (1.0 - a.m.snowfrac[p]) : 0.0; });
  });
  add("WIPUD", "M", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.g.code[p] == 1 ? 0.001 * a.m.wet[p] * a.m.snowfrac[p] : 0.0; });
  });
  add("SNOWH", "M", S, kAtmFull | kSrfAll, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.snowh[p]; }); });
  add("ICEF", "FRACTION", S, kAtmFull | kAtmLean | kSrfAll, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.icef[p]; });
  });
  add("ICEH", "M", S, kAtmFull | kSrfFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.iceh[p]; }); });
  add("LAIT", "M2/M2", S, kSrfFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.lai[p]; }); });
  static constexpr const char* kWet[6] = {"WET1", "WET2", "WET3", "WET4", "WET5", "WET6"};
  static constexpr const char* kIce[6] = {"WICE1", "WICE2", "WICE3", "WICE4", "WICE5", "WICE6"};
  // Table index k holds layer k + 1, paired with the names of the same index.
  static constexpr FillFn kWetFill[6] = {wet_layer<1>, wet_layer<2>, wet_layer<3>, wet_layer<4>, wet_layer<5>, wet_layer<6>};
  static constexpr FillFn kIceFill[6] = {ice_layer<1>, ice_layer<2>, ice_layer<3>, ice_layer<4>, ice_layer<5>, ice_layer<6>};
  for (int k = 0; k < 6; ++k) add(kWet[k], "FRACTION", S, kSrfFull, kWetFill[k]);
  for (int k = 0; k < 6; ++k) add(kIce[k], "FRACTION", S, kSrfFull, kIceFill[k]);

  // Surface energy: the fluxes both models write.
  add("QFLR", "W/M@S@2@N@", S, kAtmFull | kSrfFull, [](const SliceArgs& a, float* o) {
    // This is evaporation converted to W/m2 by kLatent.
    each(a, o, [&](std::size_t p) { return a.m.evap[p] * kLatent; });
  });
  add("HFLR", "W/M@S@2@N@", S, kAtmFull | kSrfFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.hflr[p]; }); });
  add("QFLUX", "W/M@S@2@N@", S, kAtmFull | kSrfFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.qflux[p]; }); });
  add("FRSA", "W/M@S@2@N@", S, kAtmFull | kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) {
      // The 0.47 / 0.53 split of sfc_solar makes FRSA equal FRSAV + FRSAN.
      return visible_in(a.m, p) * (1.0 - a.m.alb_v[p]) + near_ir_in(a.m, p) * (1.0 - a.m.alb_n[p]);
    });
  });
  add("FRLA", "W/M@S@2@N@", S, kAtmFull | kSrfFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.frla[p]; }); });
  add("FRSIV", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return visible_in(a.m, p); }); });
  add("FRSIN", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return near_ir_in(a.m, p); }); });
  add("FRSAV", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return visible_in(a.m, p) * (1.0 - a.m.alb_v[p]); });
  });
  add("FRSAN", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return near_ir_in(a.m, p) * (1.0 - a.m.alb_n[p]); });
  });
  // The canopy: what reaches the leaves and what they absorb.
  add("FRSIVC", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return visible_in(a.m, p) * canopy(a.m, p); });
  });
  add("FRSINC", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return near_ir_in(a.m, p) * canopy(a.m, p); });
  });
  add("FRSAVC", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) {
    // The canopy absorbs 93% of the visible and 62% of the near-infrared light that reaches it.
    each(a, o, [&](std::size_t p) { return 0.93 * visible_in(a.m, p) * canopy(a.m, p); });
  });
  add("FRSANC", "W/M@S@2@N@", S, kSrfFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return 0.62 * near_ir_in(a.m, p) * canopy(a.m, p); });
  });

  // Radiation at the top of the atmosphere and the clouds.
  add("SOLIN", "W/M@S@2@N@", S, kAtmFull | kAtmLean | kAtmT42, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.solin[p]; });
  });
  add("SABTP", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) {
    // SABTP and SABAT split the absorbed solar solin(1 - alb_p) into 98.5% and 1.5%.
    each(a, o, [&](std::size_t p) { return 0.985 * a.m.solin[p] * (1.0 - a.m.alb_p[p]); });
  });
  add("SABAT", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return 0.015 * a.m.solin[p] * (1.0 - a.m.alb_p[p]); });
  });
  add("CLRST", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return a.m.solin[p] * (1.0 - a.m.alb_clr[p]); });
  });
  add("FIRTP", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.olr[p]; }); });
  add("CLRLT", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.olr_clr[p]; }); });
  // The same budget as a satellite instrument sees it.
  add("TSOLRDCS", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.solin[p]; }); });
  add("MSWD", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) {
    // The instrument fields are the model's budget with small fixed offsets or scales.
    each(a, o, [&](std::size_t p) { return a.m.solin[p] * a.m.alb_p[p] + 1.5; });
  });
  add("MSWCSD", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) {
    each(a, o, [&](std::size_t p) { return 1.02 * a.m.solin[p] * a.m.alb_clr[p]; });
  });
  add("MLWD", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.olr[p] + 2.0; }); });
  add("MLWCSD", "W/M@S@2@N@", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.olr_clr[p] + 1.0; }); });
  add("TOTCLD", "FRACTION", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return a.m.cloud[p]; }); });

  // Surface wind and stress.
  add("SURWIND", "M/S", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return surface_wind(a, p); }); });
  add("TAUX", "N/M2", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return stress(a, p, true); }); });
  add("TAUY", "N/M2", S, kAtmFull, [](const SliceArgs& a, float* o) { each(a, o, [&](std::size_t p) { return stress(a, p, false); }); });
  return t;
}

}  // namespace

// Levels contributes one slice per model level, and MinMax two.
int slices_per_month(VarShape shape) {
  switch (shape) {
    case VarShape::Surface: return 1;
    case VarShape::Levels: return kLevels;
    case VarShape::MinMax: return 2;
  }
  // This is reached only for a value outside the named enumerators.
  return 1;
}

const std::vector<HistoryVariable>& all_variables() {
  // The table is built once; since it never changes afterwards, the pointers from variables_of
  // stay valid.
  static const std::vector<HistoryVariable> table = make_table();
  return table;
}

std::vector<const HistoryVariable*> variables_of(unsigned set) {
  std::vector<const HistoryVariable*> out;
  for (const auto& v : all_variables()) {
    // A variable is returned if any of its set bits is in `set`.
    if ((v.sets & set) != 0) out.push_back(&v);
  }
  return out;
}

}  // namespace vantor::sample
