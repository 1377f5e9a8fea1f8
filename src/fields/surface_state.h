// Field catalogue family: surface state, change and comparison fields.
#pragma once

#include <string_view>

#include "fields/derivation.h"

namespace vantor {

// Annual temperature extremes and a cold-and-wet indicator, changes against
// the run ten catalogue slots lower, differences from the observed
// temperature climatology, soil wetness with soil ice, leaf area and
// vegetation cover, sea-ice thickness, sea-level temperature, topography
// change and the curl of the surface wind stress.
class SurfaceStateFields {
 public:
  // Catalogue slot of the observed temperature climatology "T_CRUCD".
  static constexpr int kObservedSlot = 46;

  // Adds this family's exact names to the catalogue's table.
  void register_into(FormulaTable& table);

  void slt(Derivation& d);
  void ts2_extreme(Derivation& d, bool largest);  // TS2MAX, TS2MIN
  void tpglac(Derivation& d);
  // DTS2, DTS, DTSO, DPRECIP, DSOLIN: variable of slot r minus that of slot r - 10.
  void change(Derivation& d, std::string_view hname);
  void tso(Derivation& d);
  void laib(Derivation& d);
  void fvegb(Derivation& d);
  void tsoc(Derivation& d);
  void tdifobs(Derivation& d);
  void tocndif(Derivation& d);
  void weta1(Derivation& d);
  void weta3(Derivation& d);
  void wetall(Derivation& d);
  void curltau(Derivation& d);
  void dtopog(Derivation& d);
  void iceh(Derivation& d);

 private:
  // Reads "T_CRUCD" of the observed slot into `into` and leaves the title as
  // "<run title> minus <observed title>".
  void read_observed(Derivation& d, double* into);
};

}  // namespace vantor
