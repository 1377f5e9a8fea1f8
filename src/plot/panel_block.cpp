// Values of a plot-file field recovered from its scaled integers.
#include "plot/panel_block.h"

namespace vantor::plot {

bool PlotField::value(int k, double& v) const {
  const std::int32_t n = iarr[static_cast<std::size_t>(k)];
  if (n == kBlank || n == kUnwritten || n == failed_read) return false;
  const double args[2] = {static_cast<double>(n), anorm};
  v = recover.evaluate(args);
  return std::isfinite(v);
}

}  // namespace vantor::plot
