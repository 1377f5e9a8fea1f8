// The files of the report's overview beside index.html: the metrics, the
// portrait, the Taylor diagrams and the pages' small pictures.
#pragma once

#include <string>
#include <vector>

#include "plot/comparison_summary.h"
#include "plot/overview_html.h"
#include "plot/plot_options.h"
#include "plot/plot_run.h"

namespace vantor::plot {

// Writes DIR/metrics.csv, DIR/portrait.png and DIR/taylor-page-N.png (SVG
// with --format svg) from `summary`, and returns what the overview shows,
// its hrefs relative to DIR. Without a readable twin nothing is written and
// the content says why. Fatal, naming the file, when one cannot be written.
OverviewContent write_overview_files(const PlotOptions& opt, const ComparisonSummary& summary);

// The small picture of every page for the page index, relative hrefs to
// files in DIR/thumbs/ (PNG pages, scaled down) or to the SVG pages
// themselves; empty for a page without one (PDF only, a page that cannot be read).
std::vector<std::string> write_page_thumbnails(const PlotOptions& opt, const PlotResult& result);

}  // namespace vantor::plot
