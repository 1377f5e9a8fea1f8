// Pattern statistics of a field against the first field of its page.
#include "stats/difference_stats.h"

#include <cmath>

#include "stats/band_weights.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

std::string DifferenceStats::docorrel_line(std::span<const double> a, std::span<const double> b,
                                           std::int32_t nlon, std::int32_t nlat, double flag_a,
                                           double flag_b) {
  // DAREA has room for 1000 rows, so the check comes before any weight is stored.
  if (nlat > static_cast<std::int32_t>(DAREA.size())) {
    throw Fatal(" *** Error in docorrel: nlat=" + fmt_free(nlat) + " exceeds " +
                fmt_free(static_cast<int>(DAREA.size())) + " rows");
  }
  // A non-positive nlon or nlat gives zero points. Otherwise both spans must cover the whole grid
  // before any index is read.
  const long long npts = (nlon > 0 && nlat > 0) ? static_cast<long long>(nlon) * nlat : 0;
  if (npts > static_cast<long long>(a.size()) || npts > static_cast<long long>(b.size())) {
    throw Fatal(" *** Error in docorrel: a grid of " + fmt_free(nlon) + " x " + fmt_free(nlat) +
                " points exceeds the field arrays");
  }
  // DAREA is filled only for the caller to read afterwards. difference_numbers works out the same
  // band weights again.
  for (int j = 1; j <= nlat; ++j) DAREA[static_cast<std::size_t>(j - 1)] = band_weight(j, nlon, nlat);

  const DifferenceNumbers d = difference_numbers(a, b, nlon, nlat, MissingTest(flag_a), MissingTest(flag_b));
  std::string line;
  line.reserve(45);
  // When no point holds a value in both fields, all three numbers read n/a. The zeros in d are not
  // printed.
  if (d.points == 0) {
    line += "dmean=";
    append_not_available(line, 8);
    line += "  rmsdf=";
    append_not_available(line, 8);
    line += "  corr=";
    append_not_available(line, 8);
    return line;
  }
  line += "dmean=";
  append_fixed(line, d.dmean(), 8, 3);
  line += "  rmsdf=";
  append_fixed(line, d.rmsdf, 8, 3);
  line += "  corr=";
  append_fixed(line, d.corr, 8, 3);
  return line;
}

DifferenceNumbers difference_numbers(std::span<const double> a, std::span<const double> b, std::int32_t nlon,
                                     std::int32_t nlat, MissingTest missing_a, MissingTest missing_b) {
  // Visits every point where both fields hold a value, with its row weight.
  auto each = [&](auto&& f) {
    for (int j = 0; j < nlat; ++j) {
      const double w = band_weight(j + 1, nlon, nlat);
      const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nlon);
      for (int i = 0; i < nlon; ++i) {
        const double va = a[row + static_cast<std::size_t>(i)];
        const double vb = b[row + static_cast<std::size_t>(i)];
        if (!missing_a(va) && !missing_b(vb)) f(w, va, vb);
      }
    }
  };

  DifferenceNumbers d;
  double wsum = 0.0, sa = 0.0, sb = 0.0;
  each([&](double w, double va, double vb) {
    wsum += w;
    sa += w * va;
    sb += w * vb;
    ++d.points;
  });
  // Returning here keeps wsum from being a zero divisor and leaves every statistic at 0.
  if (d.points == 0) return d;
  d.abar = sa / wsum;
  d.bbar = sb / wsum;

  double sdiff = 0.0, saa = 0.0, sbb = 0.0, sd2 = 0.0;
  each([&](double w, double va, double vb) {
    const double da = va - d.abar;
    const double db = vb - d.bbar;
    // rmsdf compares anomalies, so an offset cancels out. If b = a + 2 everywhere, rmsdf is 0
    // while rmsd is 2.
    sdiff += w * (da - db) * (da - db);
    saa += w * da * da;
    sbb += w * db * db;
    sd2 += w * (vb - va) * (vb - va);
  });
  d.rmsdf = std::sqrt(sdiff / wsum);
  d.rmsd = std::sqrt(sd2 / wsum);
  d.sda = std::sqrt(saa / wsum);
  d.sdb = std::sqrt(sbb / wsum);
  // A field that is nearly constant would make the division blow up, so corr stays 0 in that case.
  if (d.sda > 1.0e-20 && d.sdb > 1.0e-20) {
    double sc = 0.0;
    // The weighted mean of the product of the standardized anomalies, which lies between -1 and 1.
    each([&](double w, double va, double vb) { sc += w * ((va - d.abar) / d.sda) * ((vb - d.bbar) / d.sdb); });
    d.corr = sc / wsum;
  }
  return d;
}

}  // namespace vantor
