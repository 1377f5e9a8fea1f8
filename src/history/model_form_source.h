// The model's own history files, read by index as the model writes them:
// column 1 east from longitude 0, row 1 southernmost; the samples of a period
// by their index, weighed by their lengths; the model's unit rules; grids
// other than 96 x 48 mapped with the overlay map.
#pragma once

#include <string>

#include "history/history_source.h"
#include "history/open_file_pool.h"

namespace vantor {

class ModelFormSource : public HistorySource {
 public:
  // `e`: the open file's entry, which owns this source.
  explicit ModelFormSource(const OpenHistory& e) : e_(e) {}
  bool holds(std::string_view) const override { return false; }
  FieldValue read(const FieldRead& r, ReadContext& ctx) override;

 private:
  // Reads sample r of variable `curf` at level `lev` (1..the file's levels)
  // into ctx.ARR (as read, then the units, mask and conversion steps of the
  // file's model kind); says whether the variable was missing or unreadable.
  // `units` holds the units found so far (`has_units`: any); the sample's
  // attribute or conversion rule replaces them.
  FetchStatus read_sample(ReadContext& ctx, const Name8& curf, int r, int lev, int npts, Units30& units,
                          bool& has_units);
  // The packing of variable `vid` (named `var`); throws Fatal when one of its
  // attributes cannot be used.
  const Packing& packing_of(ReadContext& ctx, int ncid, int vid, const std::string& var);
  // One slice read through the cache of recent slices.
  int read_slice(ReadContext& ctx, int ncid, int vid, const std::string& var, const std::size_t* start,
                 const std::size_t* count, int npts);

  const OpenHistory& e_;
};

}  // namespace vantor
