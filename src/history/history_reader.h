// The field fetch over the run's history files: readfiel2 and the history state it owns.
#pragma once

#include "core/run_catalogue.h"
#include "history/field_fetch.h"
#include "history/history_file.h"
#include "history/history_source.h"
#include "history/overlay_map.h"
#include "text/fixed_text.h"

namespace vantor {

class HistoryReader : public FieldFetch {
 public:
  HistoryReader(const RunCatalogue& cat, OverlayMap& map);
  ~HistoryReader() override;
  HistoryReader(const HistoryReader&) = delete;
  HistoryReader& operator=(const HistoryReader&) = delete;

  // readfiel2: the period mean of history variable r.name of run r.run
  // (1..100) at level r.level, unit-converted, on the 96 x 48 standard grid.
  // A variable that cannot be looked up or read writes the library's error
  // text as one line and gives kMissing at every point; the status tells a
  // variable the file does not have from one that could not be read.
  // Levels, samples, weights and model kind are those of the run's own file,
  // and so is the description the value carries.
  FieldValue readfiel2(const FieldRead& r) override;
  // Whether the run's file is read by its coordinates and resolves `name` to
  // a variable of its own. Opens the run's file when it is ready without a
  // conversion (as its next read would); a run in the model's own form, one
  // that cannot be opened or one that must be converted first answers false.
  bool holds(const Name8& name, int run) override;

  // Shut-down: closes every open history file, ignoring the statuses.
  void close_all();

  // The scratch field (cworkc): the regridded result of the last fetch that
  // regridded.
  double* WORK() { return ctx_.WORK.data(); }

  // Run whose history file is open (0: none).
  int IFILEPREV() const { return IFILEPREV_; }
  const HistoryFileAccess& files() const { return files_; }
  HistoryFileAccess& files() { return files_; }

 private:
  // Makes run `irun`'s file the open one, as every read does first.
  const OpenHistory& open_run(int irun);

  HistoryFileAccess files_;
  ReadContext ctx_;
  int IFILEPREV_ = 0;
};

}  // namespace vantor
