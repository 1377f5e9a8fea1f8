// What the summary page and the metrics file are made of.
#include "plot/comparison_summary.h"

#include <filesystem>

#include "plot/metrics_csv.h"
#include "text/fatal.h"

namespace vantor::plot {

ComparisonSummary load_comparison_summary(const PlotOptions& opt) {
  ComparisonSummary s;
  const std::filesystem::path input(opt.input);
  // The twin is the plot file's name with .nc appended, in the same directory, so out.ps gives
  // out.ps.nc.
  s.twin_path = (input.parent_path() / (input.filename().string() + ".nc")).string();
  std::error_code ec;
  // The error_code overload keeps a filesystem error from throwing, and such an error counts as
  // not found.
  if (!std::filesystem::is_regular_file(s.twin_path, ec)) {
    s.twin.why = "not found beside the plot file (" + s.twin_path + ")";
    return s;
  }
  s.twin = read_twin_panels(s.twin_path);
  if (!s.twin.readable) {
    // Prefixes the reader's own reason so the message reads as one sentence after the twin's name.
    s.twin.why = "cannot be read: " + s.twin.why;
    return s;
  }
  const std::string mask_path = locate_land_mask(opt.mask);
  // Without a mask file the mask stays unloaded and is passed to metrics_rows as it is.
  if (!mask_path.empty()) read_land_mask(mask_path, s.mask);
  s.rows = metrics_rows(s.twin, s.mask);
  return s;
}

void check_metrics_source(const PlotOptions& opt, const ComparisonSummary& summary) {
  if (!summary.twin.readable)
    throw Fatal(" *** Error: cannot write the metrics " + opt.metrics + ": the netCDF twin " +
                std::filesystem::path(summary.twin_path).filename().string() + " " + summary.twin.why);
}

void write_requested_metrics(const PlotOptions& opt, const ComparisonSummary& summary) {
  // When no metrics file is asked for, nothing is checked, so a missing twin is not fatal here.
  if (opt.metrics.empty()) return;
  check_metrics_source(opt, summary);
  write_metrics_file(opt.metrics, summary.rows);
}

}  // namespace vantor::plot
