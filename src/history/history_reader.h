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

  // readfiel2: the period mean of history variable `name` of run `irun`
  // (1..100) at level `lev`, unit-converted, on the 96 x 48 standard grid.
  // A variable that cannot be looked up or read writes the library's error
  // text as one line and gives -1.0e20 at every point; the status tells a
  // variable the file does not have from one that could not be read.
  // Levels, samples, weights and model kind are those of the run's own file;
  // out.source gets its description (see FieldSlot).
  FetchStatus readfiel2(const FieldRead& r, const FieldSlot& out) override;
  // Opens the run's file (as a read would) when it is ready without a
  // conversion, and answers whether it is read by its coordinates and
  // resolves `name` to a variable of its own. For a run in the model's own
  // form, one that cannot be opened or one that must be converted first, false
  // with `imap` as it was; the read that follows opens or converts it as before.
  bool holds_by_coordinates(const Name8& name, int run, LandMask& imap) override;

  // Shut-down: closes every open history file, ignoring the statuses.
  void close_all();

  // The scratch field (cworkc): the regridded result of the last fetch that
  // regridded; field derivation may use it between fetches.
  double* WORK() { return WORK_.data(); }

  // Run whose history file is open (0: none) and its grid.
  int IFILEPREV() const { return IFILEPREV_; }
  int NLONPREV() const { return NLONPREV_; }
  int NLATPREV() const { return NLATPREV_; }
  const HistoryFileAccess& files() const { return files_; }
  HistoryFileAccess& files() { return files_; }

 private:
  // Reads sample r of CURF at level `lev` (1..the file's levels) into ARR (as
  // read, then the units, mask and conversion steps for a file of
  // `model_kind`); says whether the variable was missing or unreadable.
  FetchStatus read_sample(int r, int lev, const FixedText<8>& model_kind, int npts, Units30& units);
  bool weighs_one(int irun) const;
  // The read of a file not in the model's own form, by its coordinates.
  FetchStatus read_by_coordinates(const FieldRead& r, const FieldSlot& out);
  // The variable of open run `e` (slot `run`) that holds field `name`: the
  // lookup of cf_names.h over its one file or, for a run of many files, over
  // the variables of all its files.
  std::optional<std::string> variable_of(const OpenHistory& e, std::string_view name, int run,
                                         std::string* why = nullptr) const;
  // Makes run `irun`'s file the open one, as every read does first.
  void open_run(int irun, LandMask& imap, int& nlon, int& nlat);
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
  int NLONPREV_ = 0, NLATPREV_ = 0;
  Name8 CURF;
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
