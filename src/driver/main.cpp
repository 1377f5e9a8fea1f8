// vantor: reads a request file on standard input and writes the plot file,
// the summary listing and the driving data. Takes no arguments.
#include <cstdio>
#include <memory>

#include "driver/run_catalogue.h"
#include "driver/run_driver.h"
#include "driver/site_config.h"
#include "text/program_exit.h"

#include "panel/panel_processor.h"
#include "panel/run_context.h"

namespace {

int run() {
  auto cat = std::make_unique<vantor::RunCatalogue>();
  vantor::load_site(*cat);
  auto ctx = std::make_unique<vantor::RunContext>(*cat);
  auto panels = std::make_unique<vantor::PanelProcessor>(*ctx);
  vantor::RunDriver driver(ctx->cat, ctx->plot, ctx->summary, *panels);
  driver.run(stdin);
  ctx->history.close_all();
  return 0;
}

}  // namespace

int main() { return vantor::run_guarded(run); }
