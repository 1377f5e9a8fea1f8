// The field fetch over the run's history files: readfiel2 and the history state it owns.
#pragma once

#include <string>
#include <string_view>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/run_catalogue.h"
#include "history/field_fetch.h"
#include "history/history_file.h"
#include "history/overlay_map.h"
#include "history/packing.h"
#include "text/arrays.h"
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
  // regridded; field derivation may use it between fetches.
  double* WORK() { return WORK_.data(); }

  // Run whose history file is open (0: none).
  int IFILEPREV() const { return IFILEPREV_; }
  const HistoryFileAccess& files() const { return files_; }
  HistoryFileAccess& files() { return files_; }

 private:
  // Reads sample r of variable `curf` of the open file `e` at level `lev`
  // (1..the file's levels) into ARR (as read, then the units, mask and
  // conversion steps for a file of `model_kind`); says whether the variable
  // was missing or unreadable. `units` holds the units found so far
  // (`has_units`: any); the sample's attribute or conversion rule replaces them.
  FetchStatus read_sample(const OpenHistory& e, const Name8& curf, int r, int lev, int npts, Units30& units,
                          bool& has_units);
  bool weighs_one(int irun) const;
  // The read of a file not in the model's own form, by its coordinates.
  FieldValue read_by_coordinates(const FieldRead& r, const OpenHistory& e, FieldValue value);
  // The variable of open run `e` (slot `run`) that holds field `name`: the
  // lookup of cf_names.h over its one file or, for a run of many files, over
  // the variables of all its files.
  std::optional<std::string> variable_of(const OpenHistory& e, std::string_view name, int run,
                                         std::string* why = nullptr) const;
  // Makes run `irun`'s file the open one, as every read does first.
  const OpenHistory& open_run(int irun);
  // The packing of variable `vid` (named `var`) of the open file; throws
  // Fatal when one of its attributes cannot be used.
  const Packing& packing_of(int ncid, int vid, const std::string& var);
  // One slice read through the cache of recent slices (see SliceCache).
  int read_slice(int ncid, int vid, const std::string& var, const std::size_t* start, const std::size_t* count,
                 int npts);

  // The last few slices read, as read: a season window and the next one share
  // two months, so consecutive passes read each month once. History files do
  // not change during a run; an entry is known by run, variable and slice.
  struct SliceCache {
    static constexpr int kEntries = 4;
    struct Entry {
      int slot = 0;  // 0: empty
      std::string var;
      std::size_t start[4] = {0, 0, 0, 0};
      std::size_t count[4] = {0, 0, 0, 0};
      std::uint64_t used = 0;
      WorkArray<float> data;
    };
    std::array<Entry, kEntries> entries;
    std::uint64_t clock = 0;
  };

  const RunCatalogue& cat_;
  OverlayMap& map_;
  HistoryFileAccess files_;
  int IFILEPREV_ = 0;
  WorkArray<float> VAR4;       // one slice as read
  WorkArray<double> ARR;       // one sample in double precision
  WorkArray<double> SUM;       // the weighted sum over the samples, on the file's grid
  WorkArray<double> WORK_;     // the regridded field
  std::string attr_;           // units text buffer
  SliceCache slices_;
  // Packing attributes and missing-point marks, looked up once per run and variable.
  std::map<std::pair<int, std::string>, Packing> packings_;
};

}  // namespace vantor
