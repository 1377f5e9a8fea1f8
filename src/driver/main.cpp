// vantor: reads a request file on standard input and writes the plot file,
// the summary listing and the driving data. Its only arguments are --help
// and --version, which touch no file.
#include <cstdio>
#include <memory>

#include "driver/command_line.h"
#include "core/run_catalogue.h"
#include "driver/run_driver.h"
#include "core/site_config.h"
#include "text/program_exit.h"

#include "panel/panel_processor.h"
#include "panel/run_context.h"

#ifndef VANTOR_VERSION
#error "VANTOR_VERSION is set by the build (the project's version)"
#endif

namespace {

int run() {
  auto cat = std::make_unique<vantor::RunCatalogue>();
  vantor::load_site(*cat);
  auto ctx = std::make_unique<vantor::RunContext>(*cat);
  auto panels = std::make_unique<vantor::PanelProcessor>(*ctx);
  vantor::RunDriver driver(ctx->cat, ctx->plot, ctx->summary, *panels);
  vantor::note_terminal_request(stdin, stderr);
  driver.run(stdin);
  ctx->history.close_all();
  // Files the panels may still hold open (fort.111, a driving-data file left
  // before December) are closed here, so that a failed write shows.
  panels->pme.close();
  panels->icedrive.close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = vantor::answer_command_line(argc, argv, VANTOR_VERSION, stdout, stderr)) return *status;
  return vantor::run_guarded(run);
}
