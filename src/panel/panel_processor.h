// dopanel: one panel of one period pass, from its field names to the plot file and driving data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/missing_flags.h"
#include "core/panel_sink.h"
#include "core/run_catalogue.h"
#include "fields/field_catalogue.h"
#include "panel/icedrive_dataset.h"
#include "panel/icedrive_output.h"
#include "panel/other_sources.h"
#include "panel/plot_output.h"
#include "panel/pme_dump.h"
#include "text/arrays.h"
#include "text/fixed_text.h"
#include "text/text_file.h"

namespace vantor {

struct RunContext;

class PanelProcessor : public PanelSink {
 public:
  explicit PanelProcessor(RunContext& ctx);
  PanelProcessor(const RunCatalogue& cat, FieldCatalogue& fields, OtherSources& other, TextFile& plot,
                 TextFile& summary);
  PanelProcessor(const PanelProcessor&) = delete;
  PanelProcessor& operator=(const PanelProcessor&) = delete;

  // What a panel call wrote for its last name: the field as it went to the
  // plot output (nlon x nlat values), its units and the flag of its points
  // without a value, and in a difference block the first line's field.
  struct PanelValue {
    std::vector<double> field, first_line;
    Units30 units;
    double flag = kMissing;
  };
  // dopanel: reads every name of panel call.ipan, forms the difference of a
  // difference block and writes the panel; nlon, nlat carry the grid size
  // from call to call. Returns what it wrote for the panel's last name.
  PanelValue process(const PanelCall& call, std::int32_t& nlon, std::int32_t& nlat) {
    PanelValue written;
    run(call, nlon, nlat, &written);
    return written;
  }
  void dopanel(const PanelCall& call, std::int32_t& nlon, std::int32_t& nlat) override {
    run(call, nlon, nlat, nullptr);
  }

  PlotOutput plot;
  IceDriveOutput icedrive;
  IceDriveDataSet dataset;
  PmeDump pme;

 private:
  // The panel call; what it wrote goes to `written` unless null.
  void run(const PanelCall& call, std::int32_t& nlon, std::int32_t& nlat, PanelValue* written);
  // What a read of one field of a panel line gave besides the field.
  struct Obtained {
    bool plotted = true;  // false: the name asked for the ASCII data set, which has been written
    bool sd = false;      // the field is a standard deviation
    int level = 0;        // the level the source read (a CCC read limits it to its ten levels)
    double flag = kMissing;  // what the field holds at points without a value
  };
  // Reads field n of panel line ip into ARR by the dispatch table.
  Obtained obtain(const Name8& n, const PanelCall& call, int ip, std::int32_t& nlon, std::int32_t& nlat);
  void significance(const Name8& n, int iper, int irun, int level, std::int32_t& nlon, std::int32_t& nlat);
  // What the panel carries into a read: its mask, units and grid size.
  Carried carried(std::int32_t nlon, std::int32_t nlat) const { return {IMAP, CUNITS, nlon, nlat, imap_codes_}; }
  // Takes what a read returned: its field into `into` (when it has one), and
  // its units, land-sea codes, grid size and description where it gives them.
  void take(const FieldValue& v, double* into, std::int32_t& nlon, std::int32_t& nlat);

  // The panel field and what the readers return with it.
  Field ARR{};
  LandMask IMAP{};
  std::shared_ptr<const StdMask> imap_codes_;  // the source whose codes IMAP holds; null: not known
  Units30 CUNITS;
  // First field of the last difference panel.
  Field ARRDIF{};
  // Work fields of the significance test.
  Field ARRZ1{}, ARRZ2{}, ARRZ3{}, ARRZ4{};
  // Per panel: the field name and expression as the plot file names them.
  std::array<Name8, kMaxPanels> CNAMEZ;
  std::array<Expr200, kMaxPanels> CEXPRZ;
  // Field name of the significance test.
  Name8 CTMPNAM, CTMPNAM2;

  const RunCatalogue& cat_;
  FieldCatalogue& fields_;
  OtherSources& other_;
  SourceDescription source_;  // what the latest read said of its source
  // Name 1 of panel line p + 1 was read as a standard deviation.
  std::array<bool, kMaxPanels> sd_{};
  // Name 1 of panel line p + 1 was read at this level.
  std::array<std::int32_t, kMaxPanels> levels_{};
  // What the latest read of panel line p + 1 said of its source (title,
  // levels, samples, files): titles and labels are made from these. Each
  // line's reads start from an empty description, so nothing read for
  // another line or block shows in them.
  std::vector<SourceDescription> sources_ = std::vector<SourceDescription>(kMaxPanels);
};

}  // namespace vantor
