// The overlay map between a coarse and a fine grid, and the regridding
// operations over it. One pair at a time; rebuilt only when the pair changes.
#pragma once

#include <cstdint>
#include <vector>

namespace vantor {

class OverlayMap {
 public:
  OverlayMap();
  // Build the map of the pair (coarse NLONG x NLATG, fine NLONL x NLATL).
  // Free when the four sizes equal those of the pair last built.
  void setmap(int nlong, int nlatg, int nlonl, int nlatl, int iflag);

  // Coarse g -> fine l, bilinear; mode 0 none, > 0 additive, < 0 multiplicative mean correction.
  void gtol(const double* g, double* l, int mode, int nlong, int nlatg, int nlonl, int nlatl);
  void gtolnear(const double* g, double* l, int nlong, int nlatg, int nlonl, int nlatl);
  // Fine l -> coarse g, area average over the overlay entries.
  void ltog(const double* l, double* g, int mode, int nlong, int nlatg, int nlonl, int nlatl);
  // As ltog, ignoring fine values equal to vmiss; a cell with none valid gets vmiss.
  void ltog2(const double* l, double* g, int mode, int nlong, int nlatg, int nlonl, int nlatl,
             double vmiss);

  // (The history subsystem adds its members and accessors here.)
};

}  // namespace vantor
