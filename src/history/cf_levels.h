// The vertical axis of a variable read by its coordinates: what kind of level
// it is (pressure, hybrid sigma-pressure, sigma, height, model level) and the
// value a panel title prints for each level.
#pragma once

#include <string>
#include <vector>

#include "history/cf_axes.h"

namespace vantor {

enum class LevelKind { none, pressure, hybrid_pressure, sigma, height, model_level };

// The whole numbers a panel title prints as a level value: four columns.
inline constexpr double kLevelTitleMin = -999.0;
inline constexpr double kLevelTitleMax = 9999.0;

struct LevelAxis {
  LevelKind kind = LevelKind::none;
  // One value per level in the file's order, as the title prints it: a whole
  // number (rounded to the nearest, halves away from zero) within
  // kLevelTitleMin..kLevelTitleMax. Empty for kind none.
  //   pressure         the pressure in hPa
  //   hybrid_pressure  1000 x (a + b): the level's pressure in hPa where the
  //                    surface pressure is 1000 hPa
  //   sigma            1000 x sigma
  //   height           metres; kilometres when a level lies above 9999 m
  //   model_level      the coordinate value; the 1-based index without a
  //                    coordinate or when a value does not fit
  std::vector<double> title_values;
  // One message line naming file, variable, dimension and reason; empty when
  // the levels can be read.
  std::string fault;
  // What the title values are, for a listing: "hPa", "1000 x (a + b)",
  // "1000 x sigma", "m", "km", the coordinate's units of a model level, or
  // "level index".
  std::string units_label;

  bool ok() const { return fault.empty(); }
};

// The levels of `level` (a variable's level axis as read_cf_axes found it;
// kind none when the variable has none) in the open file `ncid`; `file` and
// `variable` name them in a fault.
//
// The kind, first match:
//  - standard_name "atmosphere_hybrid_sigma_pressure_coordinate" with
//    formula_terms "a: A b: B ..." (1000 x (a + b)) or "ap: AP b: B ..."
//    (1000 x (ap / 100000 Pa + b), ap converted to Pa by its units, Pa when
//    it has none); the terms read from the file, each 1-D with one value per
//    level. ps, p0 and ptop are not needed for a title and not read.
//    Without such terms: the rules below, values within 0..1 being a + b;
//  - standard_name "atmosphere_sigma_coordinate": the "sigma" term of its
//    formula_terms, else the coordinate itself;
//  - units Pa, hPa, kPa, mb, mbar, millibar, millibars or bar, or standard_name
//    "air_pressure" (which then needs one of these units): pressure;
//  - units m, metre(s), meter(s) or km, or standard_name "height", "altitude",
//    "depth" or "height_above_..." (which then needs one of these units): height;
//  - values within 0..1, not all whole numbers, in units "", "1", "level",
//    "levels", "sigma" or "sigma_level": sigma (hybrid under the hybrid
//    standard name);
//  - anything else: model level.
// Faults: a formula term naming a variable that is not in the file, or one
// that is not numeric, not 1-D or not one value per level; ap in units that
// are not a pressure; a pressure or height coordinate in other units; a
// value not finite or not fitting the title (a pressure, height, sigma or
// a + b that is no such thing).
LevelAxis read_level_axis(int ncid, const CfAxis& level, const std::string& file, const std::string& variable);

// Hectopascals per unit of a pressure unit vantor reads (0.01 for "Pa"); 0
// when `units` is none of them.
double hpa_per_unit(const std::string& units);

}  // namespace vantor
