// The statistics of a panel against the first panel of its page (the
// reference), as the summary page and the metrics file give them.
#pragma once

#include <string>
#include <vector>

#include "plot/land_mask_file.h"
#include "plot/twin_panels.h"

namespace vantor::plot {

// Over the cells where both fields hold a value, weighted as the summary
// listing weights its area means (each row an equal band of latitude, the
// weight of a point the cosine of its band's centre). NaN where a number has
// no value: a mean of a set without a point, a correlation or a ratio with a
// constant field.
struct ComparisonMetrics {
  long long points = 0;  // cells where both hold a value
  long long ocean_points = 0, land_points = 0;
  double run_globe = 0.0, reference_globe = 0.0;
  double run_ocean = 0.0, reference_ocean = 0.0;  // NaN without a land-sea mask for the grid
  double run_land = 0.0, reference_land = 0.0;
  double bias = 0.0;                          // run mean minus reference mean
  double rmsd = 0.0;                          // root-mean-square difference
  double crmsd = 0.0;                         // the same of the anomalies from each field's mean (out_gcm's rmsdf)
  double corr = 0.0;                          // pattern correlation (out_gcm's corr)
  double run_std = 0.0, reference_std = 0.0;  // population standard deviations
  double std_ratio = 0.0;                     // run_std / reference_std
};

// `mask`: land and ocean of the grid (96 x 48 only), or nullptr for none.
ComparisonMetrics compare_fields(const std::vector<double>& reference, const std::vector<double>& run, int nlon,
                                 int nlat, const LandMask96* mask);

// One compared panel: every panel after the first of a page, against the first.
struct MetricsRow {
  int page = 0;
  int panel = 0;
  std::string field;   // the run's expression
  std::string period;  // "mon: ANNUAL"
  std::string level;   // "1(1000)"
  std::string units;
  std::string run;        // the run's title
  std::string reference;  // the reference's title
  std::string reference_field, reference_period, reference_level, reference_units;
  std::string run_variable, reference_variable;  // their names in data_gcm.nc
  ComparisonMetrics m;
};

// The rows of every page of the twin with more than one panel, in page and
// panel order. A panel on another grid than its reference gives no row.
// `mask` is used for fields on the 96 x 48 grid when it is loaded.
std::vector<MetricsRow> metrics_rows(const TwinPanels& twin, const LandMask96& mask);

}  // namespace vantor::plot
