// vantor-plot: draws every page of the plot file data_gcm as images and one PDF.
#include <cstdio>
#include <exception>
#include <new>

#include "plot/plot_options.h"
#include "plot/plot_run.h"
#include "text/fatal.h"
#include "text/text_file.h"

#if defined(__SANITIZE_ADDRESS__)
// The font library's caches live until exit; the leak checker is not to count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif

namespace {

int fail(const vantor::Fatal& f) {
  std::fflush(stdout);
  for (const auto& l : f.lines) vantor::listing_line(l);
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    vantor::plot::PlotOptions opt;
    if (!vantor::plot::parse_plot_options(argc, argv, opt)) {
      std::fputs(vantor::plot::plot_usage(), stdout);
      return 0;
    }
    vantor::plot::PlotResult result;
    vantor::plot::render_plot_file(opt, result);
    std::fflush(stdout);
    return 0;
  } catch (const vantor::Fatal& f) {
    return fail(f);
  } catch (const std::bad_alloc&) {
    return fail(vantor::Fatal(" *** Error: out of memory"));
  } catch (const std::exception& e) {
    return fail(vantor::Fatal(std::string(" *** Error: ") + e.what()));
  }
}
