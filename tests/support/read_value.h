// Test helper: what a read returns, taken as the panel processor takes it:
// the field into the caller's buffer, and the units, land-sea codes, grid size
// and description where the value gives them (units a read does not give stay
// the caller's, in their plotting form).
#pragma once

#include <algorithm>

#include "core/field_read.h"
#include "core/field_value.h"
#include "history/history_file.h"
#include "history/unit_conversion.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor::test {

inline FetchStatus take(const FieldValue& v, double* field, LandMask& imap, Units30& units, int& nlon, int& nlat,
                        SourceDescription& source) {
  if (field) std::copy(v.field.begin(), v.field.end(), field);
  nlon = v.nlon;
  nlat = v.nlat;
  if (v.units) {
    units = *v.units;
  } else {
    normalise_units(units);
  }
  if (v.mask) std::copy(v.mask->begin(), v.mask->end(), imap.begin());
  source.take(v.source);
  return v.status;
}

// Makes run `s` the open one and takes its grid and land-sea codes, as a read
// of it would.
inline const OpenHistory& open_run(HistoryFileAccess& access, int s, LandMask& imap, int& nlon, int& nlat) {
  const OpenHistory& e = access.readfile(s);
  nlon = e.nlon;
  nlat = e.nlat;
  if (e.codes) std::copy(e.codes->begin(), e.codes->end(), imap.begin());
  return e;
}

}  // namespace vantor::test

namespace vantor::test {

// A field catalogue read from what the caller carries (its mask, units and
// grid size), taken back as the panel takes it; returns the value's flag.
template <class Catalogue>
double read_into(Catalogue& fc, const FieldRead& r, double* field, LandMask& imap, Units30& units, int& nlon,
                 int& nlat, SourceDescription& source) {
  const FieldValue v = fc.read(r, {imap, units, nlon, nlat});
  take(v, field, imap, units, nlon, nlat, source);
  return v.flag;
}

}  // namespace vantor::test
