// What every read returns: the field together with what describes it (its
// grid, units, the value its points without data hold and how many there
// are, how the read went, the description of its source and the source's
// land-sea codes).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/source_description.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

// How a read went. A variable the file does not have is told apart from one
// that could not be read, so that a formula can fall back on a substitute.
enum class FetchStatus { ok, missing_variable, read_failed };

// Land-sea codes on the standard grid, in field order: 0 ocean, nonzero land.
using StdMask = std::array<std::int32_t, kStdPoints>;

struct FieldValue {
  // nlon x nlat values, longitude fastest from longitude 0 eastward, rows
  // south to north.
  std::vector<double> field;
  std::int32_t nlon = kStdLon, nlat = kStdLat;
  // The units the source gives the field; nullopt: it gives none, and the
  // reader's caller keeps the units it had.
  std::optional<Units30> units;
  double flag = kMissing;  // what the points without a value hold
  FetchStatus status = FetchStatus::ok;
  // Title, model kind, levels, samples and files of the source read.
  SourceDescription source;
  // The source's land-sea codes, shared by every read of the source (the
  // same pointer says the same codes); null: it has none, and the caller
  // keeps the mask it had.
  std::shared_ptr<const StdMask> mask;

  int points() const { return nlon * nlat; }
  // Takes the value's land-sea codes into `mask` (the first 96 x 48 codes),
  // where it gives any; `codes` says whose codes `mask` holds, so the codes
  // of the same source are not copied again. Says whether it gave codes.
  bool take_mask(LandMask& mask, std::shared_ptr<const StdMask>& codes) const;
  // How many points have no value: they hold the flag, kMissing or a value
  // that is not finite. Counted when asked.
  std::int64_t missing() const;
};

}  // namespace vantor
