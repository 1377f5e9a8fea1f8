// What the summary page and the metrics file are made of: the netCDF twin of
// the plot file, the land-sea mask and the statistics of every compared panel.
#pragma once

#include <string>
#include <vector>

#include "plot/land_mask_file.h"
#include "plot/metrics.h"
#include "plot/plot_options.h"
#include "plot/twin_panels.h"

namespace vantor::plot {

struct ComparisonSummary {
  std::string twin_path;  // <plot file>.nc
  TwinPanels twin;        // not readable when the file is missing or broken (twin.why says why)
  LandMask96 mask;        // loaded when a mask file was found
  std::vector<MetricsRow> rows;
};

// Reads the twin beside the plot file and the land-sea mask (--mask, else the
// installed one) and computes the rows. Never fatal for a missing twin.
ComparisonSummary load_comparison_summary(const PlotOptions& opt);

// Fatal, naming the twin, when --metrics is asked for and the twin cannot be read.
void check_metrics_source(const PlotOptions& opt, const ComparisonSummary& summary);

// Writes the metrics file of --metrics (after check_metrics_source). Fatal,
// naming the file, when it cannot be written.
void write_requested_metrics(const PlotOptions& opt, const ComparisonSummary& summary);

}  // namespace vantor::plot
