// Start-up, the block and period loops, and shut-down of a run.
#include "driver/run_driver.h"

#include <algorithm>
#include <string>

#include "driver/request_parser.h"
#include "text/new_file.h"

namespace vantor {

int pass_count(int first, int last, int step) { return (last - first + 2 * step) / step; }

RunDriver::RunDriver(const RunCatalogue& cat, TextFile& plot, TextFile& summary, PanelSink& panels)
    : cat_(cat), plot_(plot), summary_(summary), panels_(panels) {}

void RunDriver::run(std::FILE* in, const ClosingSteps& closing) {
  // Old output files are removed and created anew (no shell involved). A
  // directory in the way of either stops the run before anything is written.
  check_replaceable(kPlotFile);
  check_replaceable(kSummaryFile);
  plot_.create(kPlotFile);
  summary_.create(kSummaryFile);

  RequestParser parser(in, cat_);
  for (int ireq = 1; ireq <= kMaxBlocks; ++ireq) {
    if (!parser.next(req_, ireq)) break;
    process_block(req_);
  }

  close_files(closing);
}

void RunDriver::close_files(const ClosingSteps& closing) {
  if (closing.before) closing.before();
  // Where each file ends before its closing lines: a failure from here on
  // cuts it back there.
  const std::string plot_path = plot_.path();
  const std::string summary_path = summary_.path();
  const std::uint64_t plot_size = plot_.flushed_size();
  const std::uint64_t summary_size = summary_.flushed_size();
  try {
    plot_.line("end");
    plot_.close();
    summary_.line("");
    summary_.line(std::string(80, '-'));
    summary_.close();
    if (closing.after) closing.after();
  } catch (...) {
    plot_.drop();
    summary_.drop();
    cut_back(plot_path, plot_size);
    cut_back(summary_path, summary_size);
    throw;
  }
}

void RunDriver::process_block(const RequestBlock& req) {
  const int s = req.IPER3[0];
  const int n = pass_count(req.IPER1[0], req.IPER2[0], s);
  for (int i = 0; i < n; ++i) {
    const int c = req.IPER1[0] + i * s;
    IPER[0] = std::min(req.IPER2[0], c);
    if (on_page_) on_page_();
    if (req.NLINE >= 2) {
      const int g = (c - req.IPER1[0]) / s;
      for (int k = 0; k < req.NLINE; ++k) IPER[static_cast<std::size_t>(k)] = std::min(req.IPER2[k], req.IPER1[k] + g * req.IPER3[k]);
    }
    for (int j = 1; j <= req.NPANEL; ++j) {
      PanelCall call{j, req.NPANEL, req.IDIFF, req.IFILA, IPER, req.LEVEL, req.IPOLE, req.NNAME,
                     req.CNAME, req.CEXPR, req.CONTOUR};
      panels_.dopanel(call, NLON, NLAT);
      if (req.IFVEC[static_cast<std::size_t>(j - 1)] == 1) {
        PanelCall vcall{j, req.NPANEL, req.IDIFF, req.IFILA, IPER, req.LEVEL, req.IPOLE, req.NNAME,
                        req.CNAMEV, req.CEXPRV, req.CONTOUR};
        panels_.dopanel(vcall, NLON, NLAT);
      }
    }
    if (IPER[0] == req.IPER2[0]) break;
  }
}

}  // namespace vantor
