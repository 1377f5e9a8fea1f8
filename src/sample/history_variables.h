// The history variables of the sample runs: names, units as the models write them, shapes and values.
#pragma once

#include <string>
#include <vector>

#include "sample/sample_climate.h"

namespace vantor::sample {

// Which histories hold a variable (a history's content is one of these sets).
enum FileSet : unsigned {
  kAtmFull = 1u << 0,   // atmosphere model, 96 x 48, everything
  kAtmLean = 1u << 1,   // atmosphere ensemble member: the surface climate only
  kAtmT42 = 1u << 2,    // atmosphere model on the 128 x 64 grid
  kAtmR15 = 1u << 3,    // atmosphere model on the 48 x 40 grid
  kAtmRaw = 1u << 4,    // atmosphere model stored in the model's own form
  kSrfFull = 1u << 5,   // land-surface model, everything
  kSrfLean = 1u << 6,   // land-surface ensemble member
  kObs = 1u << 7,       // observed climatology on the standard grid
};

enum class VarShape {
  Surface,  // one slice per month
  Levels,   // 18 sigma levels per month
  MinMax,   // two slices per month: monthly mean daily minimum, then maximum
};

// One horizontal slice to fill: month state m on grid g, level 1-based.
struct SliceArgs {
  const SampleGrid& g;
  const MonthState& m;
  int level;
};
using FillFn = void (*)(const SliceArgs&, float* out);

struct HistoryVariable {
  const char* name;
  const char* units;  // the "units" attribute as the model writes it
  VarShape shape;
  unsigned sets;
  FillFn fill;
};

// Slices per month of a shape.
int slices_per_month(VarShape shape);

// Every variable of a history holding `set`, in the order they are written.
std::vector<const HistoryVariable*> variables_of(unsigned set);

// All variables (for tests and listings).
const std::vector<HistoryVariable>& all_variables();

}  // namespace vantor::sample
