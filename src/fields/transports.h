// Field catalogue family: meridional transports (ocean, atmospheric and latent heat).
#pragma once

#include <array>

#include "fields/derivation.h"

namespace vantor {

// QTRANS, QTRANS2, ATRANS and LTRANS: northward transports across latitude
// circles in 1e15 W. Each result is a zonal profile spread over the grid:
// every point of row j holds the transport across the northern edge of row j.
class TransportFields {
 public:
  // Adds this family's exact names to the catalogue's table.
  void register_into(FormulaTable& table);

  void qtrans(Derivation& d);
  void qtrans2(Derivation& d);
  void atrans(Derivation& d);
  void ltrans(Derivation& d);

  // Profiles, entry 0 the south pole, entry j the northern edge of row j.
  static constexpr int kProfileRows = 52;
  using Profile = std::array<double, kProfileRows>;
  Profile QTRANS{};  // QTRANS and QTRANS2
  Profile ATRANS{};  // ATRANS and LTRANS
};

}  // namespace vantor
