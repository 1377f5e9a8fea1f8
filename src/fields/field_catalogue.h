// readfiel: the named fields of a model run or ensemble, read from the history
// directly, under a name rule, or derived by a formula of the catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/field_read.h"
#include "core/run_catalogue.h"
#include "fields/basin_runoff.h"
#include "fields/derivation.h"
#include "fields/name_rules.h"
#include "fields/radiation_water.h"
#include "fields/surface_state.h"
#include "fields/transports.h"
#include "history/field_fetch.h"
#include "text/arrays.h"
#include "text/fixed_text.h"
#include "text/text_file.h"

namespace vantor {

// Most members an ensemble can have: one group of ten catalogue slots.
inline constexpr int kMaxMembers = 10;

// What a panel carries from read to read: the land-sea mask, the units and
// the grid size its latest reads left. A read whose source has none of its
// own keeps them (a formula over a run without a mask uses the last one).
struct Carried {
  const LandMask& mask;
  const Units30& units;
  std::int32_t nlon = kStdLon, nlat = kStdLat;
  // The source whose land-sea codes `mask` holds; null: not known.
  std::shared_ptr<const StdMask> codes = nullptr;
};

class FieldCatalogue {
 public:
  FieldCatalogue(const RunCatalogue& cat, FieldFetch& fetch, TextFile& summary);
  FieldCatalogue(const FieldCatalogue&) = delete;
  FieldCatalogue& operator=(const FieldCatalogue&) = delete;

  // readfiel: field r.name of run r.run (negative: an ensemble, whose member
  // mean or standard deviation r.stat asks for) for r.period and r.level.
  // The value's flag is what the field holds at points without a value:
  // where a history read had none, where a variable was missing and the
  // formula had no substitute, where any member of an ensemble has none. Its
  // units are the formula's (or, from a read that gives none, the carried
  // ones); its mask, the land-sea codes of the latest read that gave them.
  // `carried`: what the caller's earlier reads left, which formulas start from.
  FieldValue read(const FieldRead& r, const Carried& carried);

 private:
  // Member slots first..last of run `irun` for period `iper`.
  void member_range(const Name8& cname, int iper, int irun, int& first, int& last) const;
  // ARR of one member: exact entry (read directly first when the run's file,
  // read by its coordinates, holds the field), else name rule, else direct read.
  void derive(Derivation& d);

  const RunCatalogue& cat_;
  FieldFetch& fetch_;
  TextFile& summary_;

  // Allocated once for the largest grid and reused by every call.
  std::unique_ptr<Field> ARR;
  std::unique_ptr<std::array<Field, kOperands>> ARRZ;     // ARRZA .. ARRZL
  std::unique_ptr<std::array<Field, kMaxMembers>> ARRSD;  // members of an ensemble
  std::unique_ptr<Field> WORK;
  std::unique_ptr<LandMask> MASK;    // the mask the members' reads leave
  std::shared_ptr<const StdMask> mask_codes_;  // the source whose codes MASK holds; null: not known
  std::vector<std::uint8_t> GAPS = std::vector<std::uint8_t>(kMaxPoints);    // of one member
  std::vector<std::uint8_t> ABSENT = std::vector<std::uint8_t>(kMaxPoints);  // of any member

  RadiationWaterFields radiation_;
  SurfaceStateFields surface_;
  BasinRunoff basin_;
  TransportFields transports_;
  NameRules rules_;
  FormulaTable table_;
};

}  // namespace vantor
