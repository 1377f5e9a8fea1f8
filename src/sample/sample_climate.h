// The synthetic climate of the sample runs: the base fields of one month of one run.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "sample/sample_grid.h"

namespace vantor::sample {

// What sets one run apart from the others.
struct RunClimate {
  int member = 0;          // ensemble member; 0 for the unperturbed climate
  double warming = 0.0;    // forcing scale of an experiment, K of tropical surface warming
  bool land_skin = false;  // TS is the land model's skin temperature (warmer over land by day)
};

// Mid-month day of the 365-day year, months 1..12.
double mid_month_day(int month);
// Days of each month of the 365-day year.
inline constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Coefficients of the atmosphere's vertical profiles at each point (see
// atmosphere_column.h); the level dependence is the same everywhere.
struct ColumnCoefficients {
  std::vector<double> tropopause;        // K
  std::vector<double> u_jet, u_low;      // m/s of the jet and of the boundary layer
  std::vector<double> v_over, v_eddy, v_monsoon, v_const;  // m/s
  std::vector<double> omega;             // Pa/s at mid-troposphere
  std::vector<double> rh_moist, rh_dry;  // corrections of the relative humidity
};

// The base fields of one month, on a grid, in field order. Temperatures in K,
// water fluxes in mm/day, radiation in W/m2, pressures in Pa, lengths in m.
struct MonthState {
  int month = 1;
  double day = 15.5;
  double itcz = 5.0;            // latitude of the rain belt, degrees north
  std::vector<double> tann;     // annual mean surface temperature at the point
  std::vector<double> ts;       // surface temperature (skin temperature for land-skin runs)
  std::vector<double> ts2;      // air temperature near the surface
  std::vector<double> dtr;      // mean diurnal range of ts2
  std::vector<double> icef, iceh;  // sea-ice fraction and thickness
  std::vector<double> precip, conv;  // total and convective precipitation
  std::vector<double> snowfrac;      // part of the precipitation falling as snow
  std::vector<double> wet;           // soil wetness of the top layer (land), 0..1
  std::vector<double> evap, evap_land;
  std::vector<double> cloud;         // total cloud fraction
  std::vector<double> solin;         // insolation at the top of the atmosphere
  std::vector<double> sfc_solar;     // solar radiation reaching the surface
  std::vector<double> alb_v, alb_n;  // surface albedo, visible and near infrared
  std::vector<double> alb_clr, alb_p;  // planetary albedo, clear sky and all sky
  std::vector<double> olr_clr, olr;  // outgoing long-wave radiation, clear sky and all sky
  std::vector<double> snowh;         // snow depth
  std::vector<double> lai;           // leaf area index
  std::vector<double> hflr;          // sensible heat flux, upward
  std::vector<double> frla;          // net long-wave loss of the surface
  std::vector<double> qflux;         // heat flux into the ocean (0 on land), ocean mean removed
  std::vector<double> pslev, ps;     // sea-level and surface pressure
  ColumnCoefficients column;         // the atmosphere above each point
};

// The twelve months of one run on one grid.
using RunMonths = std::array<MonthState, 12>;

void compute_month(const SampleGrid& g, const RunClimate& run, int month, MonthState& out);
void compute_run(const SampleGrid& g, const RunClimate& run, RunMonths& out);

// Gaussian bump exp(-(x/w)^2).
inline double bump(double x, double w) {
  const double r = x / w;
  return std::exp(-r * r);
}

}  // namespace vantor::sample
