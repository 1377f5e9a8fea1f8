// The one way field derivation reads a model history variable.
#pragma once

#include <string_view>

#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

// How a fetch went. A variable the file does not have is told apart from
// one that could not be read, so that callers can fall back on a substitute.
enum class FetchStatus { ok, missing_variable, read_failed };

class FieldFetch {
 public:
  virtual ~FieldFetch() = default;
  // readfiel2: the period mean of history variable `name` of run `irun` at
  // level `lev`, unit-converted, on the 96 x 48 standard grid. Fills `field`
  // (nlon * nlat values), `units`, nlon = 96, nlat = 48; fills `imap` when a
  // run's file is opened.
  virtual FetchStatus readfiel2(std::string_view name, int iper, int irun, int lev, double* field,
                         LandMask& imap, Units30& units, int& nlon, int& nlat) = 0;
};

}  // namespace vantor
