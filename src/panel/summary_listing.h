// The page summary in out_gcm and the heading cache that keeps it from repeating.
#pragma once

#include <array>
#include <string>

#include "core/panel_sink.h"
#include "core/run_catalogue.h"
#include "core/source_description.h"
#include "text/fixed_text.h"
#include "text/text_file.h"

namespace vantor {

using Title100 = FixedText<100>;

class SummaryListing {
 public:
  SummaryListing(const RunCatalogue& cat, TextFile& summary);

  // At the close of panel call.ipan: a one-panel page writes its heading
  // (when the first expression changed) and its period line; a page of
  // several panels keeps this panel's texts and, at its last panel, writes
  // the headings of every panel (when the first expression changed), their
  // period lines and the correlation text. `sd[p]` tells that name 1 of
  // panel line p + 1 was a standard-deviation read, for its ensemble label;
  // `source` is what the source read last for this panel said of itself
  // (its title and samples name the panel in the listing).
  void panel_close(const PanelCall& call, const Title100& subtitle, const Title100& subtitle2,
                   const std::array<bool, kMaxPanels>& sd, const SourceDescription& source);

  // Expression of panel 1 of the last page whose headings were written.
  Expr200 CEXPRPREV;
  // Per panel of the page: the run title and subtitle, and whether its
  // ensemble label is that of a standard deviation.
  std::array<Title80, kMaxPanels> RUNTITSAV;
  std::array<Title80, kMaxPanels> SUBTITSAV;
  std::array<bool, kMaxPanels> SDSAV{};
  // Period label of each panel of the page, made when the panel closes: it
  // names the samples of the file that panel read, not of the one read last.
  std::array<FixedText<20>, kMaxPanels> PERSAV;

 private:
  void heading_rule();
  // "field: " expression (8), "   title: " title (16), file_sep, file label (30).
  void heading_line(const Expr200& expr, const Title80& title, std::string_view file_sep, int irun, bool sd);
  void period_line(std::string_view period, std::string_view subtitle);

  const RunCatalogue& cat_;
  TextFile& summary_;
  FixedText<200> CH1;
  std::string line_;
};

}  // namespace vantor
