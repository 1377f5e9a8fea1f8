// The monthly record of a CMIP-style run: the sample climate with a forced trend and year-to-year weather.
#pragma once

#include <cstdint>
#include <vector>

#include "sample/cmip_models.h"
#include "sample/sample_climate.h"
#include "sample/sample_grid.h"

namespace vantor::sample {

// The part of a model's end-of-record warming reached in month t of the
// record (0: January 1850): a slow rise to 0.12 by 1960, then faster, to 1
// at the end of 2014.
double cmip_forcing(int t);

// Every value of one model's record on its grid, in field order (longitude
// fastest, rows south first). Month t of the record interpolates between the
// twelve months of the model's climate without forcing and with the full
// forcing (RunClimate::warming) by cmip_forcing(t), and adds weather of its
// own: a few large-scale patterns with coefficients drawn for the month.
class CmipRecord {
 public:
  CmipRecord(const SampleGrid& grid, const CmipModel& model);

  // The month t (0 .. kCmipMonths - 1) of a variable at level index `level`
  // (0 for single-level variables) into out[0 .. points): K, kg m-2 s-1, Pa;
  // ta at pressures above the unforced month's surface pressure is kCmipFill.
  void month(CmipVar var, int t, int level, float* out) const;
  // Land-area fraction, %.
  void land_percent(float* out) const;

  const SampleGrid& grid() const { return grid_; }

 private:
  // The weather of month t for one kind of quantity (0 temperature, 1
  // precipitation, 2 pressure): about unit standard deviation.
  void weather(int t, int kind, std::vector<double>& out) const;
  // Temperature at pressure p (Pa) at point q of a month's columns (along
  // the lowest layers where p lies below the ground).
  double at_pressure(const MonthState& m, std::size_t q, double p) const;

  const SampleGrid& grid_;
  std::uint64_t seed_;
  RunMonths base_, forced_;
  // ta of the unforced and forced months at each pressure level
  // ([month * levels + level][point]), kCmipFill below the unforced ground.
  std::vector<std::vector<double>> base_ta_, forced_ta_;
  std::vector<std::vector<double>> patterns_;
};

}  // namespace vantor::sample
