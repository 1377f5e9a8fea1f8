// Area-weighted global, hemispheric and land/ocean means of a field as a one-line summary.
#include "stats/area_means.h"

#include <cmath>

#include "stats/band_weights.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// A sum over its weight; a sum without weight stays as it is (0.0).
double weighted_mean(double sum, double weight) { return weight > 0.0 ? sum / weight : sum; }

// The summary line; with a flag, the points equal to it and the points that
// are not finite are left out.
std::string summary_line(std::span<const double> arr, std::span<const std::int32_t> imap, std::int32_t nlon,
                         std::int32_t nlat, const double* flag) {
  const long long npts = (nlon > 0 && nlat > 0) ? static_cast<long long>(nlon) * nlat : 0;
  if (npts > static_cast<long long>(arr.size()) || npts > static_cast<long long>(imap.size())) {
    throw Fatal(" *** Error in globmean: a grid of " + fmt_free(nlon) + " x " + fmt_free(nlat) +
                " points exceeds the field arrays");
  }

  double w_glob = 0.0, s_glob = 0.0;
  double w_south = 0.0, s_south = 0.0, w_north = 0.0, s_north = 0.0;
  double w_land = 0.0, s_land = 0.0, w_ocean = 0.0, s_ocean = 0.0;
  double vmin = 1.0e20, vmax = -1.0e20;
  const int south_rows = nlat / 2;  // an odd middle row counts as northern
  for (int j = 1; j <= nlat; ++j) {
    const double w = band_weight(j, nlon, nlat);
    const std::size_t row = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nlon);
    for (int i = 0; i < nlon; ++i) {
      const double v = arr[row + static_cast<std::size_t>(i)];
      if (flag && (v == *flag || !std::isfinite(v))) continue;
      w_glob += w;
      s_glob += w * v;
      if (v < vmin) vmin = v;
      if (v > vmax) vmax = v;
      if (j <= south_rows) {
        w_south += w;
        s_south += w * v;
      } else {
        w_north += w;
        s_north += w * v;
      }
      // Without a land mask (-1) every point is nonzero and so counts as land.
      if (imap[row + static_cast<std::size_t>(i)] != 0) {
        w_land += w;
        s_land += w * v;
      } else {
        w_ocean += w;
        s_ocean += w * v;
      }
    }
  }

  std::string line;
  line.reserve(65);
  line += "globe=";
  append_fixed(line, weighted_mean(s_glob, w_glob), 8, 3);
  const bool no_mask = !imap.empty() && imap[0] == -1;
  if (no_mask) {
    line += "  sh=";
    append_fixed(line, weighted_mean(s_south, w_south), 8, 3);
    line += "   nh=";
    append_fixed(line, weighted_mean(s_north, w_north), 8, 3);
  } else {
    line += " ocn=";
    append_fixed(line, weighted_mean(s_ocean, w_ocean), 8, 3);
    line += " land=";
    append_fixed(line, weighted_mean(s_land, w_land), 8, 3);
  }
  line += " range=";
  append_fixed(line, vmin, 8, 3);
  line += ' ';
  append_fixed(line, vmax, 8, 3);
  return line;
}

}  // namespace

std::string globmean_line(std::span<const double> arr, std::span<const std::int32_t> imap, std::int32_t nlon,
                          std::int32_t nlat) {
  return summary_line(arr, imap, nlon, nlat, nullptr);
}

std::string globmean_line(std::span<const double> arr, std::span<const std::int32_t> imap, std::int32_t nlon,
                          std::int32_t nlat, double flag) {
  return summary_line(arr, imap, nlon, nlat, &flag);
}

}  // namespace vantor
