// A run's history as the fetch reads it, one per open file or run of files,
// chosen when it is opened: the model's own form read by index, or any other
// file read by its coordinates. Both read through one interface and return a
// FieldValue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/field_read.h"
#include "core/run_catalogue.h"
#include "history/overlay_map.h"
#include "history/packing.h"
#include "text/arrays.h"

namespace vantor {

struct OpenHistory;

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

// What the reads of every source share, owned by the fetch: the run
// catalogue (season switch, names, run options), the overlay map of the
// current grid pair, and work arrays made once for the largest history grid.
struct ReadContext {
  ReadContext(const RunCatalogue& cat, OverlayMap& map);
  const RunCatalogue& cat;
  OverlayMap& map;
  WorkArray<float> VAR4;   // one slice as read
  WorkArray<double> ARR;   // one sample in double precision
  WorkArray<double> SUM;   // the weighted sum over the samples, on the file's grid
  WorkArray<double> WORK;  // the regridded field (cworkc)
  std::string attr;        // units text buffer
  SliceCache slices;
  // Packing attributes and missing-point marks, looked up once per run and variable.
  std::map<std::pair<int, std::string>, Packing> packings;
  // Forgets what was read from files that are closed.
  void forget();
};

class HistorySource {
 public:
  virtual ~HistorySource() = default;
  // Whether the source is read by its coordinates and resolves field `name`
  // to a variable of its own (mapped, or so named). A query: nothing changes.
  virtual bool holds(std::string_view name) const = 0;
  // The period mean of r.name for r.period at r.level on the 96 x 48 grid,
  // with its units, description and land-sea codes (see FieldFetch::readfiel2).
  virtual FieldValue read(const FieldRead& r, ReadContext& ctx) = 0;
};

// A value that starts from what the open file says of itself: its
// description, its land-sea codes when it has them, every point kMissing.
FieldValue value_of(const OpenHistory& e);

}  // namespace vantor
