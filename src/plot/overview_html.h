// The overview at the top of the report: the portrait of every comparison
// (each cell a link to its page), the Taylor diagrams and the table of the
// metrics, sortable by a click on a column's head. Plain HTML, a few lines of
// inline script for the sorting, nothing fetched from the network.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plot/metrics.h"
#include "plot/portrait.h"
#include "plot/taylor_diagram.h"

namespace vantor::plot {

// Hrefs are relative to the report's directory and already percent-encoded.
struct OverviewContent {
  std::string why_none;      // not empty: no metrics (the twin is missing), said instead
  std::string metrics_href;  // the CSV file
  std::vector<MetricsRow> rows;
  std::string portrait_href;  // empty when no picture was drawn
  Portrait portrait;
  PortraitGeometry geometry;
  std::vector<std::pair<TaylorDiagram, std::string>> taylor;  // each diagram and its picture
};

// The <section id="overview"> of the report.
std::string overview_html(const OverviewContent& c);

// The few lines of script that sort every table of class "sortable" by the
// column whose head is clicked (numbers by their data-v value, text as text;
// a second click reverses).
const char* sortable_table_script();

}  // namespace vantor::plot
