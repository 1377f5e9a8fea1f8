// The request variables of one block: panel lines, names, expressions and
// contour lines, as the parser leaves them for the run driver and panels.
#pragma once

#include <array>
#include <cstdint>

#include "text/fixed_text.h"

namespace vantor {

inline constexpr int kMaxPanels = 10;
inline constexpr int kNames = 3;
inline constexpr int kContourLines = 11;

using PanelInts = std::array<std::int32_t, kMaxPanels>;             // index p - 1
using PanelNames = std::array<std::array<Name8, kNames>, kMaxPanels>;  // [p - 1][k - 1]
using PanelExprs = std::array<Expr200, kMaxPanels>;                  // [p - 1]
using PanelContours = std::array<std::array<Expr200, kContourLines>, kMaxPanels>;  // [p - 1][h - 1]

struct RequestBlock {
  std::int32_t NPANEL = 0;
  std::int32_t NLINE = 0;
  std::int32_t IDIFF = 0;
  PanelInts IFILA{};
  PanelInts IPER1{}, IPER2{}, IPER3{};
  PanelInts LEVEL{};
  PanelInts IPOLE{};
  PanelInts NNAME{};
  PanelInts IFVEC{};
  PanelNames CNAME;
  PanelExprs CEXPR;
  PanelContours CONTOUR;
  // Second half of a vector panel: name "V", expression "V" for every panel.
  PanelNames CNAMEV;
  PanelExprs CEXPRV;

  RequestBlock() {
    for (auto& line : CNAMEV) {
      line[0] = "V";
      line[1] = "";
      line[2] = "";
    }
    for (auto& e : CEXPRV) e = "V";
  }
};

}  // namespace vantor
