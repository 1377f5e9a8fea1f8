// The command line of vantor-plot.
#include "plot/plot_options.h"

#include <string_view>

#include "text/fatal.h"

namespace vantor::plot {

const char* plot_usage() {
  return "usage: vantor-plot [data_gcm] [-o DIR] [--format png|pdf|svg] [--mask FILE] [--html DIR]\n"
         "                   [--metrics FILE]\n"
         "  Draws every page of the plot file (default data_gcm) into DIR (default plots):\n"
         "  page-1.png, page-2.png, ... (or page-N.svg) and one multi-page PDF named\n"
         "  after the plot file (data_gcm.pdf); --format pdf writes the PDF alone.\n"
         "  --mask FILE names the 96 x 48 land-sea mask used for continent outlines.\n"
         "  --html DIR also writes DIR/index.html: each page with its out_gcm lines and\n"
         "  its variables in data_gcm.nc (both looked for beside the plot file), under an\n"
         "  overview of every comparison (metrics table, portrait, Taylor diagrams).\n"
         "  --metrics FILE writes the statistics of every panel against the first panel\n"
         "  of its page as CSV, from data_gcm.nc (the report writes DIR/metrics.csv).\n";
}

bool parse_plot_options(int argc, const char* const* argv, PlotOptions& out) {
  // out is reset first, so options not given keep the defaults declared in PlotOptions.
  out = PlotOptions{};
  bool have_input = false;
  // bad always throws, so code after a call to it runs only when the check passed.
  auto bad = [](const std::string& why) { throw Fatal(" *** Error: " + why + " (vantor-plot --help shows the usage)"); };
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // value takes the next argument and advances i past it, so "-o out" sets outdir to "out"; a
    // next argument starting with "-" is still taken as the value.
    auto value = [&](std::string_view opt) -> std::string {
      if (i + 1 >= argc) bad(std::string(opt) + " needs a value");
      return argv[++i];
    };
    // Help returns false at once, before any later argument is checked.
    if (a == "-h" || a == "--help") return false;
    if (a == "-o") {
      out.outdir = value(a);
      if (out.outdir.empty()) bad("-o needs a directory");
    } else if (a == "--format" || a.substr(0, 9) == "--format=") {
      const std::string f = a == "--format" ? value(a) : std::string(a.substr(9));
      if (f == "png") out.format = ImageFormat::kPng;
      else if (f == "pdf") out.format = ImageFormat::kPdf;
      else if (f == "svg") out.format = ImageFormat::kSvg;
      else bad("unknown format \"" + f + "\"; use png, pdf or svg");
    } else if (a == "--mask" || a.substr(0, 7) == "--mask=") {
      out.mask = a == "--mask" ? value(a) : std::string(a.substr(7));
      if (out.mask.empty()) bad("--mask needs a file");
    } else if (a == "--html" || a.substr(0, 7) == "--html=") {
      out.html = a == "--html" ? value(a) : std::string(a.substr(7));
      if (out.html.empty()) bad("--html needs a directory");
    } else if (a == "--metrics" || a.substr(0, 10) == "--metrics=") {
      out.metrics = a == "--metrics" ? value(a) : std::string(a.substr(10));
      if (out.metrics.empty()) bad("--metrics needs a file");
    } else if (a.size() > 1 && a[0] == '-') {
      bad("unknown option \"" + std::string(a) + "\"");
    } else {
      // Only one plot file may be named; a second one is an error, not a replacement.
      if (have_input) bad("more than one plot file given");
      // An empty argument reaches this branch because it is not an option, and is rejected here.
      if (a.empty()) bad("the plot file name is empty");
      out.input = a;
      have_input = true;
    }
  }
  return true;
}

}  // namespace vantor::plot
