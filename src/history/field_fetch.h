// The one way field derivation reads a model history variable.
#pragma once

#include "core/field_read.h"
#include "text/fixed_text.h"

namespace vantor {

class FieldFetch {
 public:
  virtual ~FieldFetch() = default;
  // readfiel2: the period mean of history variable r.name of run r.run (a
  // catalogue slot) for r.period at level r.level, unit-converted, on the
  // 96 x 48 standard grid, with its units (none when neither the file nor a
  // rule of the program's names gives any), the description of the file
  // read, the land-sea codes of a run that has them, and how the read went
  // (a variable the file does not have is not an error: its field is kMissing
  // everywhere).
  virtual FieldValue readfiel2(const FieldRead& r) = 0;

  // Whether run `run` (a catalogue slot) is read by its coordinates and its
  // file has a variable of its own for field `name` (mapped, or so named): a
  // field the program otherwise derives is then read from the file. A query:
  // it changes nothing a read returns. The model's own files answer false.
  virtual bool holds(const Name8& name, int run) {
    (void)name;
    (void)run;
    return false;
  }
};

}  // namespace vantor
