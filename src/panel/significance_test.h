// Student's t test between two ensembles: thresholds and the map of a panel.
#pragma once

namespace vantor {

// Two-sided thresholds of Student's t at the 10 %, 5 % and 2 % levels.
struct TThresholds {
  double p10;
  double p5;
  double p2;
};

// Thresholds for ndof degrees of freedom; false for a count without a table
// entry (only 8, 14 and 18 are tabled).
bool t_thresholds(int ndof, TThresholds& t);

// The map of a significance panel, point by point over npts points, for two
// ensembles of n members each: sd_a, sd_b their standard deviations, mean_a,
// mean_b their means. `level` is the panel line's level: 0 gives the
// difference B - A everywhere; 2, 5 or 10 keeps the difference where t
// reaches that level's threshold and 0.0 elsewhere; any other value gives
// the class map 2.5 (5 %), 7.5 (10 %), 55.0 (not significant).
void significance_map(const double* sd_a, const double* sd_b, const double* mean_a, const double* mean_b, int npts,
                      int n, int ndof, const TThresholds& t, int level, double* out);

}  // namespace vantor
