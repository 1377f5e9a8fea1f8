// A panel's block in the plot file data_gcm, and its hand-over to the summary listing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel_sink.h"
#include "core/run_catalogue.h"
#include "core/source_description.h"
#include "panel/cf_panel_file.h"
#include "panel/panel_titles.h"
#include "panel/summary_listing.h"
#include "panel/world_map_switch.h"
#include "stats/difference_stats.h"
#include "stats/zonal_mean.h"
#include "text/arrays.h"
#include "text/fixed_text.h"
#include "text/text_file.h"

namespace vantor {

// One field of a panel as the panel processor hands it over.
struct PlotField {
  const PanelCall& call;
  int kn;                 // name index within the panel, 1..NNAME
  std::string_view name;  // N: the name the field was read under
  const Name8& cnamez;    // CNAMEZ(IPAN): the name used in the plot file
  const Expr200& cexprz;  // CEXPRZ(IPAN): the plotted expression
  const double* arr;      // ARR
  const LandMask& imap;   // IMAP
  const Units30& cunits;  // CUNITS
  int nlon;
  int nlat;
  double vmiss;                            // the flag the field's read declared for points without a value
  const std::array<bool, kMaxPanels>& sd;  // name 1 of panel line p + 1 was a standard deviation
  const std::array<std::int32_t, kMaxPanels>& levels;  // level name 1 of panel line p + 1 was read at
  const std::vector<SourceDescription>& sources;  // what the read of panel line p + 1 said of its source
  const SourceDescription& last;                  // the same of the line read last
};

class PlotOutput {
 public:
  PlotOutput(const RunCatalogue& cat, TextFile& plot, TextFile& summary);
  PlotOutput(const PlotOutput&) = delete;
  PlotOutput& operator=(const PlotOutput&) = delete;

  // Writes the lines of name kn: the header (kn = 1), the field lines, and
  // at the last name the closing lines and the summary listing.
  void write(const PlotField& f);

  // Every field block written from now on also goes to `twin` (data_gcm.nc);
  // null for none.
  void attach_twin(CfPanelFile* twin) { twin_ = twin; }

 private:
  // State visible in the output (kept between calls).
  std::array<std::int32_t, kMaxPoints> IARR{};
  Field ARRSAV{};
  ZonArr ZONARR{};
  Title100 TITLE;
  Title100 SUBTITLE;
  Title100 SUBTITLE2;
  FixedText<3> CLEV;
  FixedText<20> CHPER;
  FixedText<20> CHMULT;
  ContourLine1000 CONTMP;
  SummaryListing listing;

  void header(const PlotField& f);
  void titles(const PlotField& f);
  void field_lines(const PlotField& f, double s);
  void closing(const PlotField& f);
  void append_quoted(std::string_view s);
  void append_zonal_row(int column, int nlat);
  void to_twin(const PlotField& f);

  const RunCatalogue& cat_;
  TextFile& plot_;
  ZonalMean zonal_;
  DifferenceStats correl_;
  // Axis of the panel's zonal means, from its first name to its close.
  ZonalAxis axis_;
  std::string line_;
  CfPanelFile* twin_ = nullptr;
  // The flag of the field saved in ARRSAV.
  double arrsav_flag_ = kMissing;
  // SUBTITLE holds the area-mean line of the panel's first field.
  bool subtitle_holds_means_ = false;
  std::string means_;  // the area means handed to the twin when formed there
};

}  // namespace vantor
