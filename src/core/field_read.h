// A field read as a request and the place its result goes: what to read (name,
// period, run, level, mean or standard deviation) and where the field and
// what describes it (land-sea mask, units, grid size, status flag and the
// description of its source) land.
#pragma once

#include <cstdint>

#include "core/source_description.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

// What a read of an ensemble returns: the member mean, or the members'
// standard deviation about it. A single run's read is always its field.
enum class Stat { mean, stdev };

struct FieldRead {
  Name8 name;             // field name, 8 characters, upper case
  std::int32_t period;    // 0 for the whole record, 1..12 a month (or its season)
  std::int32_t run;       // catalogue slot; negative: the ensemble up to that slot
  std::int32_t level;     // level index, 1 the file's first
  Stat stat = Stat::mean;
};

// The caller's buffers a read fills: the field (room for kMaxPoints values)
// and what describes it. The mask and the units are carried from read to
// read: a reader that knows no mask or no units leaves them as they were.
// Every read describes its source in `source`: its title (that of the file
// read, or the name a source or a derivation gives the field), model kind,
// levels and samples replace what an earlier read into the same description
// said; the files it read join those already named.
struct FieldSlot {
  double* field;
  LandMask& imap;
  Units30& units;
  std::int32_t& nlon;
  std::int32_t& nlat;
  std::int32_t& iflag;  // fallback flag of the evaporation reads
  SourceDescription& source;
};

}  // namespace vantor
