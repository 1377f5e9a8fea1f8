// The CMIP-style runs of the sample set: two models' historical runs, their grids, variables and file names.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sample/sample_climate.h"

namespace vantor::sample {

// One model of the CMIP-style set.
struct CmipModel {
  std::string name;     // the model's name in its file names ("modelA")
  int nlon = 0, nlat = 0;
  bool gaussian = false;     // Gaussian latitudes; else equally spaced from pole to pole
  bool north_first = false;  // rows stored north to south
  // The member pattern sets the model's climate apart from the sample runs;
  // `warming` is the forcing scale (see RunClimate) the record reaches in 2014.
  RunClimate climate;
  std::string nominal_resolution;  // "500 km"
};

// modelA: 48 x 24, first longitude centre 0, equally spaced latitudes stored
// north to south; modelB: 64 x 32 Gaussian latitudes stored south to north.
const std::vector<CmipModel>& cmip_models();

// The years of one file of a monthly variable: January of the first to
// December of the last.
struct CmipChunk {
  int first_year, last_year;
};
inline constexpr int kCmipFirstYear = 1850;
inline constexpr int kCmipLastYear = 2014;
inline constexpr std::array<CmipChunk, 2> kCmipChunks{{{1850, 1949}, {1950, 2014}}};
inline constexpr int kCmipMonths = 12 * (kCmipLastYear - kCmipFirstYear + 1);
// The time units of every file (calendar noleap).
inline constexpr const char* kCmipTimeUnits = "days since 1850-01-01";

// Pressure levels of ta (Pa), the lowest first.
inline constexpr std::array<double, 4> kCmipLevels{100000.0, 85000.0, 50000.0, 25000.0};
// Values below the ground (ta at pressures above the surface pressure).
inline constexpr float kCmipFill = 1.0e20f;

enum class CmipVar { tas, pr, ps, ta };

// A monthly variable as its files describe it.
struct CmipVariable {
  CmipVar var;
  const char* name;           // "tas"
  const char* standard_name;  // "air_temperature"
  const char* long_name;      // "Near-Surface Air Temperature"
  const char* units;          // "K"
  bool levels;                // on the pressure levels kCmipLevels
};
// tas, pr, ps and ta, in that order.
const std::array<CmipVariable, 4>& cmip_monthly_variables();

// A model's grid as its files store it: centres and [first, second] bound
// pairs in file order (rows north first where the model stores them so).
struct CmipGrid {
  std::vector<double> lon, lon_bnds;
  std::vector<double> lat, lat_bnds;
  std::vector<double> weight;  // row weights (sine-latitude differences), south first, summing to 2
};
CmipGrid cmip_grid(const CmipModel& m);

// File names below the set's cmip/ directory.
// <var>_Amon_<model>_historical_r1i1p1f1_gn_<YYYYMM>-<YYYYMM>.nc
std::string cmip_monthly_file(const CmipModel& m, const CmipVariable& v, const CmipChunk& c);
// sftlf_fx_<model>_historical_r1i1p1f1_gn.nc
std::string cmip_fixed_file(const CmipModel& m);
// Every file of the model, in the order written: each monthly variable in
// each of its chunks, then the land-area fraction.
std::vector<std::string> cmip_file_names(const CmipModel& m);

}  // namespace vantor::sample
