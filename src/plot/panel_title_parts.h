// The parts of a panel title as vantor writes it:
// "<run title>.   field: <expression>   <period>   lev: 1(1000)   <ensemble>".
#pragma once

#include <string>
#include <string_view>

namespace vantor::plot {

struct PanelTitleParts {
  std::string run;     // "modelA historical r1i1" (a difference keeps its "diff : ")
  std::string field;   // "TS2"
  std::string period;  // "mon: ANNUAL"
  std::string level;   // "1(1000)": the level and its value, blanks dropped; "sig: 5(...)" keeps its word
};

// Cuts a title at its words; a title of another shape gives its whole text
// (blanks trimmed) as `run` and the other parts empty.
PanelTitleParts panel_title_parts(std::string_view title);

}  // namespace vantor::plot
