// The one run context: catalogue, history, output files, field catalogue, other sources.
#pragma once

#include "core/run_catalogue.h"
#include "fields/field_catalogue.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "panel/other_sources.h"
#include "sources/ccc_reader.h"
#include "sources/cru_reader.h"
#include "text/text_file.h"

namespace vantor {

struct RunContext {
  explicit RunContext(const RunCatalogue& catalogue);
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Members are built in this order; each refers only to those above it.
  const RunCatalogue cat;  // read-only once the site file is applied
  OverlayMap overlay;
  HistoryReader history;
  TextFile plot;     // data_gcm
  TextFile summary;  // out_gcm
  FieldCatalogue fields;
  CccReader ccc;
  CruReader cru;
  OtherSources other;
};

}  // namespace vantor
