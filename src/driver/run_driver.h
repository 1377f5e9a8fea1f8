// The main loop: request blocks, their period passes and the panel calls.
#pragma once

#include <cstdio>
#include <functional>
#include <utility>

#include "core/panel_sink.h"
#include "core/run_catalogue.h"
#include "text/text_file.h"

namespace vantor {

inline constexpr int kMaxBlocks = 100000;
inline constexpr const char* kPlotFile = "data_gcm";
inline constexpr const char* kSummaryFile = "out_gcm";

// Number of passes of a block whose first panel line runs first..last by step.
int pass_count(int first, int last, int step);

// The rest of the run's shut-down, around the closing lines of data_gcm and
// out_gcm. The closing lines mean that the run ended normally: every step
// that can fail comes before them, and a failure of the one step after them
// takes them back.
struct ClosingSteps {
  std::function<void()> before;  // closes the other outputs and flushes the listing
  std::function<void()> after;   // puts a finished file into place (data_gcm.nc)
};

class RunDriver {
 public:
  RunDriver(const RunCatalogue& cat, TextFile& plot, TextFile& summary, PanelSink& panels);

  // Start-up, request loop and the closing lines of both files. Reads the
  // request file from `in`. Fatal errors propagate without closing lines:
  // one in `closing.after`, or in writing the closing lines themselves, cuts
  // both files back to where they were before their closing lines.
  void run(std::FILE* in, const ClosingSteps& closing = {});

  // Called at the start of every period pass of a block: a new page.
  void on_page(std::function<void()> f) { on_page_ = std::move(f); }

 private:
  void process_block(const RequestBlock& req);
  void close_files(const ClosingSteps& closing);

  const RunCatalogue& cat_;
  TextFile& plot_;
  TextFile& summary_;
  PanelSink& panels_;
  RequestBlock req_;
  PanelInts IPER{};
  std::int32_t NLON = 0;
  std::int32_t NLAT = 0;
  std::function<void()> on_page_;
};

}  // namespace vantor
