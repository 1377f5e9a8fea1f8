// Drawing a whole plot file: check it all, then draw page after page into image files.
#pragma once

#include <string>
#include <vector>

#include "plot/plot_options.h"

namespace vantor::plot {

// What a run drew.
struct PlotResult {
  int pages = 0;
  int panels = 0;
  std::vector<int> panels_per_page;
  std::vector<int> declared_panels_per_page;  // the npanel each page's blocks declare
  std::vector<std::string> files;  // written, in order (pages, then the PDF)
};

// Read the plot file twice: first to check every line and every expression
// and to find the pages (a fault stops the run before any file is written),
// then to draw each page. Each image is written under a temporary name and
// renamed when complete. Fatal on a malformed file or when an output cannot
// be written; warnings go to standard output.
void render_plot_file(const PlotOptions& opt, PlotResult& result);

}  // namespace vantor::plot
