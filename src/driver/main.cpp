// vantor: reads a request file on standard input and writes the plot file,
// the summary listing and the driving data. Its only arguments are --help
// and --version, which touch no file.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "driver/command_line.h"
#include "driver/request_capture.h"
#include "core/run_catalogue.h"
#include "driver/run_driver.h"
#include "core/site_config.h"
#include "text/new_file.h"
#include "text/program_exit.h"
#include "text/text_file.h"

#include "panel/cf_panel_file.h"
#include "panel/panel_processor.h"
#include "panel/run_context.h"

#include "vantor_revision.h"  // generated at build time: VANTOR_REVISION

#ifndef VANTOR_VERSION
#error "VANTOR_VERSION is set by the build (the project's version)"
#endif

namespace {

// The history attribute of data_gcm.nc: when and by what it was written.
std::string history_line() {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc)) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(when) + ": vantor < request (vantor " VANTOR_VERSION ")";
}

int run() {
  auto cat = std::make_unique<vantor::RunCatalogue>();
  vantor::load_site(*cat);
  auto ctx = std::make_unique<vantor::RunContext>(*cat);
  auto panels = std::make_unique<vantor::PanelProcessor>(*ctx);
  vantor::RunDriver driver(ctx->cat, ctx->plot, ctx->summary, *panels);
  // data_gcm.nc beside data_gcm, unless the site turns it off (then an old
  // one goes, like the other outputs). Written under a temporary name; a fatal
  // error leaves the previous file as it was.
  std::unique_ptr<vantor::CapturedInput> input;
  std::unique_ptr<vantor::CfPanelFile> twin;
  std::FILE* in = stdin;
  if (vantor::on(ctx->cat.LNETCDF)) {
    input = std::make_unique<vantor::CapturedInput>(stdin);
    in = input->stream();
    twin = std::make_unique<vantor::CfPanelFile>();
    twin->create("vantor " VANTOR_VERSION, history_line());
    panels->plot.attach_twin(twin.get());
    driver.on_page([&twin] { twin->start_page(); });
  } else {
    vantor::make_room(vantor::kCfPanelFile);
  }
  vantor::note_terminal_request(stdin, stderr);
  vantor::ClosingSteps closing;
  closing.before = [&] {
    // Files the panels may still hold open (fort.111, a driving-data file
    // left before December) are closed here, so that a failed write shows;
    // data_gcm.nc is written in full under its temporary name.
    panels->pme.close();
    panels->icedrive.close();
    if (twin) twin->finish(input->request_text());
    vantor::flush_listing();
  };
  closing.after = [&] {
    if (twin) twin->install();
  };
  driver.run(in, closing);
  ctx->history.close_all();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = vantor::answer_command_line(argc, argv, VANTOR_VERSION, stdout, stderr, VANTOR_REVISION)) {
    return *status;
  }
  return vantor::run_guarded(run);
}
