// Area-weighted global, hemispheric and land/ocean means of a field as a one-line summary.
#include "stats/area_means.h"

#include "stats/band_weights.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// A sum over its weight; a sum without weight stays as it is (0.0).
double weighted_mean(double sum, double weight) { return weight > 0.0 ? sum / weight : sum; }

// A mean of a set, or n/a when no valid point fell into it.
void append_mean(std::string& line, double sum, double weight, long long count) {
  if (count == 0) {
    append_not_available(line, 8);
  } else {
    append_fixed(line, weighted_mean(sum, weight), 8, 3);
  }
}

}  // namespace

std::string globmean_line(std::span<const double> arr, std::span<const std::int32_t> imap,
                          std::int32_t nlon, std::int32_t nlat, double flag) {
  const long long npts = (nlon > 0 && nlat > 0) ? static_cast<long long>(nlon) * nlat : 0;
  if (npts > static_cast<long long>(arr.size()) || npts > static_cast<long long>(imap.size())) {
    throw Fatal(" *** Error in globmean: a grid of " + fmt_free(nlon) + " x " + fmt_free(nlat) +
                " points exceeds the field arrays");
  }

  double w_glob = 0.0, s_glob = 0.0;
  double w_south = 0.0, s_south = 0.0, w_north = 0.0, s_north = 0.0;
  double w_land = 0.0, s_land = 0.0, w_ocean = 0.0, s_ocean = 0.0;
  long long n_glob = 0, n_south = 0, n_north = 0, n_land = 0, n_ocean = 0;
  double vmin = 1.0e20, vmax = -1.0e20;
  const MissingTest missing(flag);
  const int south_rows = nlat / 2;  // an odd middle row counts as northern
  for (int j = 1; j <= nlat; ++j) {
    const double w = band_weight(j, nlon, nlat);
    const std::size_t row = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nlon);
    for (int i = 0; i < nlon; ++i) {
      const double v = arr[row + static_cast<std::size_t>(i)];
      if (missing(v)) continue;
      w_glob += w;
      s_glob += w * v;
      ++n_glob;
      if (v < vmin) vmin = v;
      if (v > vmax) vmax = v;
      if (j <= south_rows) {
        w_south += w;
        s_south += w * v;
        ++n_south;
      } else {
        w_north += w;
        s_north += w * v;
        ++n_north;
      }
      // Without a land mask (-1) every point is nonzero and so counts as land.
      if (imap[row + static_cast<std::size_t>(i)] != 0) {
        w_land += w;
        s_land += w * v;
        ++n_land;
      } else {
        w_ocean += w;
        s_ocean += w * v;
        ++n_ocean;
      }
    }
  }

  std::string line;
  line.reserve(65);
  line += "globe=";
  append_mean(line, s_glob, w_glob, n_glob);
  const bool no_mask = !imap.empty() && imap[0] == -1;
  if (no_mask) {
    line += "  sh=";
    append_mean(line, s_south, w_south, n_south);
    line += "   nh=";
    append_mean(line, s_north, w_north, n_north);
  } else {
    line += " ocn=";
    append_mean(line, s_ocean, w_ocean, n_ocean);
    line += " land=";
    append_mean(line, s_land, w_land, n_land);
  }
  line += " range=";
  if (n_glob == 0) {
    append_not_available(line, 8);
    line += ' ';
    append_not_available(line, 8);
  } else {
    append_fixed(line, vmin, 8, 3);
    line += ' ';
    append_fixed(line, vmax, 8, 3);
  }
  return line;
}

}  // namespace vantor
