// Points of a plot-file field that hold no value, decided from the file's data alone.
#include "plot/missing_points.h"

#include <cmath>

#include "core/missing_flags.h"
#include "plot/panel_block.h"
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

std::int32_t scaled_failed_read(double anorm) { return scaled_flag(kMissing, anorm); }

}  // namespace vantor::plot
