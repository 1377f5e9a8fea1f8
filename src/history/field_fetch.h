// The one way field derivation reads a model history variable.
#pragma once

#include <string_view>

#include "core/field_read.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

// How a fetch went. A variable the file does not have is told apart from
// one that could not be read, so that callers can fall back on a substitute.
enum class FetchStatus { ok, missing_variable, read_failed };

class FieldFetch {
 public:
  virtual ~FieldFetch() = default;
  // readfiel2: the period mean of history variable r.name of run r.run (a
  // catalogue slot) for r.period at level r.level, unit-converted, on the
  // 96 x 48 standard grid. Fills out.field (nlon * nlat values), out.units,
  // nlon = 96, nlat = 48, the mask when the run's file is a 96 x 48 one, and
  // out.source with the description of the file read; leaves out.iflag alone
  // (the status tells a missing variable).
  virtual FetchStatus readfiel2(const FieldRead& r, const FieldSlot& out) = 0;

  // Whether run `run` (a catalogue slot) is read by its coordinates and its
  // file has a variable of its own for field `name` (mapped, or so named): a
  // field the program otherwise derives is then read from the file. `imap` is
  // the caller's land-sea mask; asking leaves it as a read of the run would.
  // The model's own files answer false and leave `imap` as it was.
  virtual bool holds_by_coordinates(const Name8& name, int run, LandMask& imap) {
    (void)name;
    (void)run;
    (void)imap;
    return false;
  }
};

}  // namespace vantor
