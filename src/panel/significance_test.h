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

// Two ensembles A and B of `members` members each, point by point over npts
// points: their standard deviations and their means.
struct EnsemblePair {
  const double* sd_a;
  const double* sd_b;
  const double* mean_a;
  const double* mean_b;
  int npts;
  int members;
  int ndof;  // degrees of freedom of the test, 2 * members - 2
};

// The map of a significance panel. `level` is the panel line's level: 0
// gives the difference B - A everywhere; 2, 5 or 10 keeps the difference
// where t reaches that level's threshold and 0.0 elsewhere; any other value
// gives the class map 2.5 (5 %), 7.5 (10 %), 55.0 (not significant).
void significance_map(const EnsemblePair& e, const TThresholds& t, int level, double* out);

}  // namespace vantor
