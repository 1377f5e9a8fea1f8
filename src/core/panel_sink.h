// What the run driver hands each panel of each period pass to.
#pragma once

#include <cstdint>

#include "core/request.h"

namespace vantor {

// The arguments of one panel call, in the order the panel processor takes them.
struct PanelCall {
  std::int32_t ipan;          // panel index, 1..NPANEL
  std::int32_t npanel;
  std::int32_t idiff;         // 1 for a difference block
  const PanelInts& ifila;     // run numbers of all panel lines
  const PanelInts& iper;      // periods of all panel lines for this pass
  const PanelInts& level;
  const PanelInts& ipole;
  const PanelInts& nname;
  const PanelNames& names;    // CNAME, or CNAMEV on the second call of a vector panel
  const PanelExprs& exprs;    // CEXPR, or CEXPRV
  const PanelContours& contour;
};

class PanelSink {
 public:
  virtual ~PanelSink() = default;
  // nlon, nlat: size of the field last read, carried from call to call.
  virtual void dopanel(const PanelCall& call, std::int32_t& nlon, std::int32_t& nlat) = 0;
};

}  // namespace vantor
