// Points of a plot-file field that hold a missing-value flag of its source.
#include "plot/missing_points.h"

#include <cmath>

#include "core/missing_flags.h"
#include "text/number_format.h"

namespace vantor::plot {

namespace {

// The largest magnitude a five-column integer cell holds.
constexpr double kLargestCell = 99999.0;

}  // namespace

std::int32_t scaled_flag(double flag, double anorm) {
  const double x = flag * anorm;
  if (!std::isfinite(x) || std::fabs(x) > kLargestCell) return kBlank;
  const long long n = round_half_away(x);
  return n == 0 ? kBlank : static_cast<std::int32_t>(n);
}

void find_flagged(PlotField& f) {
  const auto flag = source_missing_flag(f.name.content());
  f.flagged[0] = flag ? scaled_flag(*flag, f.anorm) : kBlank;
  f.flagged[1] = scaled_flag(kFailedReadFlag, f.anorm);
}

}  // namespace vantor::plot
