// The command line of vantor-plot.
#pragma once

#include <string>

namespace vantor::plot {

enum class ImageFormat { kPng, kPdf, kSvg };

struct PlotOptions {
  std::string input = "data_gcm";  // the plot file
  std::string outdir = "plots";    // where the pages go
  ImageFormat format = ImageFormat::kPng;
  std::string mask;  // --mask FILE; empty: the installed land-sea mask
  std::string html;  // --html DIR: also write DIR/index.html; empty: no report
  std::string metrics;  // --metrics FILE: also write the comparison metrics as CSV; empty: none
};

// The usage text.
const char* plot_usage();

// Read `vantor-plot [data_gcm] [-o DIR] [--format png|pdf|svg] [--mask FILE] [--html DIR]
//  [--metrics FILE]`.
// Returns false when help was asked for (-h, --help). Fatal on a bad command line.
bool parse_plot_options(int argc, const char* const* argv, PlotOptions& out);

}  // namespace vantor::plot
