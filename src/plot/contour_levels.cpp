// Contour levels of a filled-contour map and the colour of each band between them.
#include "plot/contour_levels.h"

#include <algorithm>
#include <cmath>

#include "text/number_format.h"

namespace vantor::plot {

namespace {

constexpr int kTargetBands = 10;

// Sequential levels: multiples of `interval` enclosing vmin..vmax. False when too many.
bool sequential(double vmin, double vmax, double interval, ContourLevels& out) {
  // A value on a level (within rounding) does not open a band of its own.
  const double lo = std::floor(vmin / interval + 1.0e-9);
  double hi = std::ceil(vmax / interval - 1.0e-9);
  if (hi <= lo) hi = lo + 1.0;
  const double n = hi - lo;
  if (!(n <= kMaxBands)) return false;
  out.nbands = static_cast<int>(n);
  for (int k = 0; k <= out.nbands; ++k) out.edges[static_cast<std::size_t>(k)] = (lo + k) * interval;
  for (int k = 0; k < out.nbands; ++k)
    out.colours[static_cast<std::size_t>(k)] =
        sequential_colour(out.nbands > 1 ? static_cast<double>(k) / (out.nbands - 1) : 0.5);
  return true;
}

// Diverging levels: ±interval, ±2 interval, ... ±K interval; the band from
// -interval to +interval straddles zero. False when too many.
bool diverging(double vmin, double vmax, double interval, ContourLevels& out) {
  const double m = std::max(std::fabs(vmin), std::fabs(vmax));
  const double k = std::max(1.0, std::ceil(m / interval - 1.0e-9));
  const double n = 2.0 * k - 1.0;
  if (!(n <= kMaxBands)) return false;
  const int kk = static_cast<int>(k);
  out.nbands = static_cast<int>(n);
  std::size_t e = 0;
  for (int j = -kk; j <= kk; ++j)
    if (j != 0) out.edges[e++] = j * interval;
  for (int b = 0; b < out.nbands; ++b) {
    const int offset = b - (kk - 1);  // -(K-1) .. K-1, 0 at the centre band
    const double t = kk > 1 ? 0.5 + 0.5 * offset / (kk - 1) : 0.5;
    out.colours[static_cast<std::size_t>(b)] = diverging_colour(t);
  }
  return true;
}

double auto_interval(double vmin, double vmax, bool div) {
  // Half the span of the levels, computed without overflow.
  const double half = div ? std::max(std::fabs(vmin), std::fabs(vmax)) : vmax / 2.0 - vmin / 2.0;
  if (!(half > 0.0) || !std::isfinite(half)) {
    // A constant field: an interval of about a tenth of its size.
    const double a = std::max(std::fabs(vmin), std::fabs(vmax));
    return a > 0.0 && std::isfinite(a) ? nice_interval(a / kTargetBands) : 1.0;
  }
  return nice_interval(half / (kTargetBands / 2.0));
}

}  // namespace

int decimals_of(double interval) {
  interval = std::fabs(interval);
  for (int d = 0; d <= 8; ++d) {
    const double scaled = interval * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) <= 1.0e-6 * scaled) return d;
  }
  return 8;
}

std::string level_label(double v, int decimals) {
  v += 0.0;  // no "-0"
  std::string s = fmt_fixed(v, 40, decimals);
  const std::size_t p = s.find_first_not_of(' ');
  s.erase(0, p == std::string::npos ? s.size() : p);
  if (s.size() > 12 || s.empty() || s[0] == '*') s = fmt_free(v);
  // A value that rounds to zero shows no sign.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

double nice_interval(double raw) {
  if (!(raw > 0.0) || !std::isfinite(raw)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double m = raw / p;
  for (double f : {1.0, 2.0, 2.5, 5.0})
    if (m <= f * (1.0 + 1.0e-9)) return f * p;
  return 10.0 * p;
}

int ContourLevels::band_of(double v) const {
  if (nbands <= 1) return 0;
  const auto first = edges.begin() + 1;
  const auto last = edges.begin() + nbands;  // edges[1..nbands-1] are the inner levels
  const auto it = std::upper_bound(first, last, v);
  return static_cast<int>(it - first);
}

void choose_levels(double vmin, double vmax, bool div, double cint, ContourLevels& out,
                   std::string& warning) {
  warning.clear();
  out.nbands = 0;
  out.diverging = div;
  if (!std::isfinite(vmin) || !std::isfinite(vmax) || vmin > vmax) return;
  auto make = [&](double interval) {
    out.interval = interval;
    out.decimals = decimals_of(interval);
    return div ? diverging(vmin, vmax, interval, out) : sequential(vmin, vmax, interval, out);
  };
  if (cint > 0.0) {
    if (make(cint)) return;
    warning = "cint=" + fmt_free(cint) + " would give more than " + std::to_string(kMaxBands) +
              " colour bands; the interval is chosen instead";
  }
  double interval = auto_interval(vmin, vmax, div);
  // Rounding at the ends can add a band or two; a wider interval always fits.
  for (int tries = 0; tries < 64 && !make(interval); ++tries) interval = nice_interval(interval * 1.01);
  if (out.nbands == 0) {
    // Values so far apart that no interval fits: one band holds them all.
    out.nbands = 1;
    out.edges[0] = vmin;
    out.edges[1] = vmax;
    out.colours[0] = div ? diverging_colour(0.5) : sequential_colour(0.5);
  }
}

}  // namespace vantor::plot
