// Which colour map a panel gets: diverging for differences and significance maps, else sequential.
#pragma once

#include "plot/panel_block.h"

namespace vantor::plot {

// True for a panel that shows a difference or a significance test, drawn
// with the diverging map centred on zero:
//   - a difference page (title starting "diff : "),
//   - a significance panel (level label "sig:" in the title, or a first field
//     named Z... other than Z200, Z500, Z850),
//   - a first field that is itself a change or comparison (DTS, DTS2, DTSO,
//     DPRECIP, DSOLIN, DTOPOG, TDIFOBS, TOCNDIF, DCCC..., ECCC...),
//   - an expression whose outermost operation subtracts one field from another (TS-TSO).
// The plotted expression must be compiled.
bool wants_diverging(const PanelBlock& b);

}  // namespace vantor::plot
