// Student's t thresholds and the significance map of two ensembles.
#include "panel/significance_test.h"

#include <cmath>

namespace vantor {

bool t_thresholds(int ndof, TThresholds& t) {
  switch (ndof) {
    case 8:
      t = {1.86, 2.306, 2.896};
      return true;
    case 14:
      t = {1.761, 2.145, 2.624};
      return true;
    case 18:
      t = {1.734, 2.101, 2.552};
      return true;
    default:
      return false;
  }
}

void significance_map(const EnsemblePair& e, const TThresholds& t, int level, double* out) {
  const double* sd_a = e.sd_a;
  const double* sd_b = e.sd_b;
  const double* mean_a = e.mean_a;
  const double* mean_b = e.mean_b;
  const int npts = e.npts;
  const double dn = e.members;
  const double ddof = e.ndof;
  // Levels other than 2 and 5 take the 10 % threshold, but only level 10 uses it: level 0 and the
  // class map ignore it.
  const double threshold = level == 2 ? t.p2 : level == 5 ? t.p5 : t.p10;
  const bool masked = level == 2 || level == 5 || level == 10;
  for (int i = 0; i < npts; ++i) {
    const double d = mean_b[i] - mean_a[i];
    // Pooled standard error sqrt((n*sa² + n*sb²) / ndof * 2 / n); with n = 8, ndof = 14 and sa =
    // sb = 1 this is sqrt(16 / 14 * 0.25) ≈ 0.535.
    const double se = std::sqrt((dn * (sd_a[i] * sd_a[i]) + dn * (sd_b[i] * sd_b[i])) / ddof * 2.0 / dn);
    double tv;
    if (se >= 1.0e-10) {
      tv = std::fabs(d) / se;
    } else {
      // With no spread, equal means give t = 0 and any real difference gives 1000, which is above
      // every tabled threshold.
      tv = std::fabs(d) < 1.0e-10 ? 0.0 : 1000.0;
    }
    if (level == 0) {
      out[i] = d;
    } else if (masked) {
      out[i] = tv >= threshold ? d : 0.0;
    } else {
      out[i] = tv >= t.p5 ? 2.5 : tv >= t.p10 ? 7.5 : 55.0;
    }
  }
}

}  // namespace vantor
