// vantor: reads a request file on standard input and writes the plot file,
// the summary listing and the driving data. Takes no arguments.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "driver/run_catalogue.h"
#include "driver/run_driver.h"
#include "driver/site_config.h"
#include "text/fatal.h"
#include "text/text_file.h"

#ifdef VANTOR_HAVE_PANEL
#include "panel/panel_processor.h"
#include "panel/run_context.h"
#endif

namespace {

int fail(const vantor::Fatal& f) {
  std::fflush(stdout);
  for (const auto& l : f.lines) vantor::listing_line(l);
  std::fflush(stdout);
  return 1;
}

#ifndef VANTOR_HAVE_PANEL
// Stand-in while the panel processor is not part of the build.
class NoPanels : public vantor::PanelSink {
 public:
  void dopanel(const vantor::PanelCall&, std::int32_t&, std::int32_t&) override {
    throw vantor::Fatal(" *** Error: this build has no panel processor");
  }
};
#endif

int run() {
  auto cat = std::make_unique<vantor::RunCatalogue>();
  vantor::load_site(*cat);
#ifdef VANTOR_HAVE_PANEL
  auto ctx = std::make_unique<vantor::RunContext>(*cat);
  auto panels = std::make_unique<vantor::PanelProcessor>(*ctx);
  vantor::RunDriver driver(ctx->cat, ctx->plot, ctx->summary, *panels);
  driver.run(stdin);
  ctx->history.close_all();
#else
  vantor::TextFile plot, summary;
  NoPanels panels;
  vantor::RunDriver driver(*cat, plot, summary, panels);
  driver.run(stdin);
#endif
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const vantor::Fatal& f) {
    return fail(f);
  } catch (const std::bad_alloc&) {
    return fail(vantor::Fatal(" *** Error: out of memory"));
  } catch (const std::exception& e) {
    return fail(vantor::Fatal(std::string(" *** Error: ") + e.what()));
  }
}
