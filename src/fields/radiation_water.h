// Field catalogue family: radiation, surface energy and water-budget fields.
#pragma once

#include <array>

#include "fields/derivation.h"

namespace vantor {

class RadiationWaterFields {
 public:
  // Layer interfaces of the 18-layer column sums, top of the atmosphere to
  // the ground.
  static constexpr std::array<double, 19> SIGL18 = {0.0,   0.008, 0.022, 0.049, 0.083, 0.118, 0.163,
                                                    0.219, 0.288, 0.367, 0.456, 0.551, 0.649, 0.744,
                                                    0.831, 0.903, 0.956, 0.985, 1.0};

  RadiationWaterFields() { recompute_layers(); }

  // Adds this family's exact names to the catalogue's table.
  void register_into(FormulaTable& table);

  // DSIGMA18(i) = SIGL18(i + 1) - SIGL18(i); redone at every catalogue call.
  void recompute_layers();

  // Layer thicknesses; layer k of the sums is history level k.
  std::array<double, 18> DSIGMA18{};

 private:
  // VQTOT, QTOT: sigma-weighted column sum of `hname` times 1000.
  void column_sum(Derivation& d, const char* hname);
};

}  // namespace vantor
