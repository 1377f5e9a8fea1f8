// vantor-plot: draws every page of the plot file data_gcm as images and one PDF.
#include <cstdio>

#include "plot/comparison_summary.h"
#include "plot/html_report.h"
#include "plot/plot_options.h"
#include "plot/plot_run.h"
#include "text/program_exit.h"

#if defined(__SANITIZE_ADDRESS__)
// The font library's caches live until exit; the leak checker is not to count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif

int main(int argc, char** argv) {
  return vantor::run_guarded([&] {
    vantor::plot::PlotOptions opt;
    if (!vantor::plot::parse_plot_options(argc, argv, opt)) {
      std::fputs(vantor::plot::plot_usage(), stdout);
      return 0;
    }
    // The metrics are computed first: a twin that cannot be read stops the
    // run before any page is drawn; the file is written after the pages.
    vantor::plot::ComparisonSummary summary;
    if (!opt.metrics.empty()) {
      summary = vantor::plot::load_comparison_summary(opt);
      vantor::plot::check_metrics_source(opt, summary);
    }
    vantor::plot::PlotResult result;
    vantor::plot::render_plot_file(opt, result);
    if (!opt.metrics.empty()) vantor::plot::write_requested_metrics(opt, summary);
    if (!opt.html.empty()) vantor::plot::write_html_report(opt, result);
    return 0;
  });
}
