// Zonal-mean profiles of a field and the value axis they share over a page.
#include "stats/zonal_mean.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/missing_flags.h"
#include "text/fatal.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor {

namespace {

// A quotient truncated toward zero as a 32-bit integer. Values beyond the
// integer range saturate and NaN gives 0, so a degenerate range still yields
// a defined (if useless) axis next to its warning line.
std::int32_t trunc_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

struct AxisStep {
  int a;      // span in units of the scale
  int b;      // steps over the span
  int group;  // tick grouping
};

AxisStep axis_step(std::int32_t m) {
  if (m < 15) return {15, 5, 3};
  if (m < 20) return {20, 4, 5};
  if (m < 30) return {30, 6, 2};
  if (m < 50) return {50, 5, 4};
  if (m < 60) return {60, 4, 5};
  if (m < 80) return {80, 8, 2};
  return {100, 5, 4};
}

}  // namespace

ZonalAxis ZonalMean::zonmean(std::span<const double> arr, std::span<const std::int32_t> imap, ZonArr& zonarr,
                             std::int32_t ipan, std::int32_t nlon, std::int32_t nlat, double vmiss) {
  ZonalAxis axis;
  double& zmin = axis.zmin;
  double& zmax = axis.zmax;
  std::int32_t& incz = axis.incz;
  std::int32_t& jncz = axis.jncz;
  if (nlat > kMaxZonRows) {
    throw Fatal(" *** Error in zonmean: nlat=" + fmt_free(nlat) + " exceeds " + fmt_free(kMaxZonRows) +
                " rows");
  }
  const long long npts = (nlon > 0 && nlat > 0) ? static_cast<long long>(nlon) * nlat : 0;
  if (npts > static_cast<long long>(arr.size()) || npts > static_cast<long long>(imap.size())) {
    throw Fatal(" *** Error in zonmean: a grid of " + fmt_free(nlon) + " x " + fmt_free(nlat) +
                " points exceeds the field arrays");
  }

  // Row means over all, land and ocean points.
  auto& all = zonarr[0];
  auto& land = zonarr[1];
  auto& ocean = zonarr[2];
  const MissingTest missing(vmiss);
  for (int j = 0; j < nlat; ++j) {
    double s_all = 0.0, s_land = 0.0, s_ocean = 0.0;
    int n_land = 0, n_ocean = 0;
    const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nlon);
    for (int i = 0; i < nlon; ++i) {
      const double v = arr[row + static_cast<std::size_t>(i)];
      if (missing(v)) continue;
      s_all += v;
      if (imap[row + static_cast<std::size_t>(i)] != 0) {
        s_land += v;
        ++n_land;
      } else {
        s_ocean += v;
        ++n_ocean;
      }
    }
    // Each mean is over the points of the row that hold a value.
    const int n_all = n_land + n_ocean;
    all[static_cast<std::size_t>(j)] = n_all >= 1 ? s_all / n_all : ZNONE;
    land[static_cast<std::size_t>(j)] = n_land >= 1 ? s_land / n_land : ZNONE;
    ocean[static_cast<std::size_t>(j)] = n_ocean >= 1 ? s_ocean / n_ocean : ZNONE;
  }

  // Running extremes over the page.
  if (ipan == 1) {
    ZMIN = 1.0e20;
    ZMAX = -1.0e20;
  }
  double lo = ZMIN, hi = ZMAX;
  for (int j = 0; j < nlat; ++j) {
    const std::size_t r = static_cast<std::size_t>(j);
    if (all[r] != ZNONE) {
      lo = std::fmin(lo, all[r]);
      hi = std::fmax(hi, all[r]);
    }
    if (land[r] != ZNONE) {
      lo = std::fmin(lo, land[r]);
      hi = std::fmax(hi, land[r]);
    }
    if (ocean[r] != ZNONE) {
      lo = std::fmin(lo, ocean[r]);
      hi = std::fmax(hi, ocean[r]);
    }
  }
  ZMIN = lo;
  ZMAX = hi;

  // No mean on the page so far: no range to scale. The axis is that of
  // profiles all at zero, and the extremes stay empty for the page's next
  // panel. A flat range is widened to one unit around its value.
  const bool none = ZMIN > ZMAX;
  double range = none ? 0.0 : ZMAX - ZMIN;
  if (none) {
    zmin = -0.5;
    zmax = 0.5;
    range = 1.0;
  } else {
    if (std::fabs(range) <= 1.0e-10) {
      ZMAX += 0.5;
      ZMIN -= 0.5;
      range = ZMAX - ZMIN;
    }
    zmin = ZMIN;
    zmax = ZMAX;
  }

  // Scale: the first of the products 1e-15 * 10^k (formed by repeated
  // multiplication) above the range, then two decades down.
  double zscal = 1.0e-15;
  for (int k = 0; k < 31; ++k) {
    if (range < zscal) break;
    zscal *= 10.0;
  }
  zscal /= 100.0;
  const std::int32_t m = trunc_int(range / zscal);
  if (m < 10 || m > 100) {
    FreeLine line;
    line << "Error in zonmean:" << "  zmax=" << zmax << "  zmin=" << zmin << "  zscal=" << zscal << "  m=" << m;
    listing_line(line.str());
  }

  const AxisStep step = axis_step(m);
  const double g = step.a * zscal / step.b;
  jncz = step.group;

  // Top: the multiple of the interval at or just above the largest mean.
  const std::int32_t h = trunc_int(std::fabs(zmax) / g + 0.99);
  const double top = zmax >= 0.0 ? g * h : -g * (static_cast<double>(h) - 1.0);
  // Bottom: whole intervals down from the top to at or just below the smallest mean.
  const std::int32_t n = trunc_int((top - zmin) / g + 0.99);
  zmax = top;
  zmin = top - g * n;
  incz = n;

  // Rows without valid (land, ocean) points go to the caller as -9999.0.
  for (int j = 0; j < nlat; ++j) {
    const std::size_t r = static_cast<std::size_t>(j);
    if (all[r] == ZNONE) all[r] = -9999.0;
    if (land[r] == ZNONE) land[r] = -9999.0;
    if (ocean[r] == ZNONE) ocean[r] = -9999.0;
  }
  return axis;
}

}  // namespace vantor
