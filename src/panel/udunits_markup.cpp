// The table from the plotting markup's units texts to UDUNITS.
#include "panel/udunits_markup.h"

#include <array>
#include <utility>

#include "text/fixed_text.h"

namespace vantor {

namespace {

// Texts the readers and formulas of this program set, and the usual spellings
// of history files. "mb" is millibar here (UDUNITS reads "mb" as millibarn);
// fractions and flags are numbers without unit, "1".
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kTable{{
    {"@S@o@N@C", "degC"},
    {"@S@o@N@K", "K"},
    {"K", "K"},
    {"W/m@S@2@N@", "W m-2"},
    {"W/M@S@2@N@", "W m-2"},
    {"W/m2", "W m-2"},
    {"10@S@15@N@ W", "PW"},
    {"mm/day", "mm day-1"},
    {"cm/yr", "cm year-1"},
    {"m/s", "m s-1"},
    {"m/s g/kg", "m s-1 g kg-1"},
    {"mb/s g/k", "hPa s-1 g kg-1"},
    {"mb", "hPa"},
    {"m", "m"},
    {"meters", "m"},
    {"cm", "cm"},
    {"mm", "mm"},
    {"Pa", "Pa"},
    {"N/m@S@2@N@", "N m-2"},
    {"kg/m@S@2@N@", "kg m-2"},
    {"kg/kg", "kg kg-1"},
    {"g/kg", "g kg-1"},
    {"M2/M2", "1"},
    {"fraction", "1"},
    {"flag", "1"},
    {"%", "percent"},
}};

}  // namespace

std::optional<std::string_view> udunits_of_markup(std::string_view markup) {
  const std::string_view m = trimmed(markup);
  for (const auto& [from, to] : kTable) {
    if (m == from) return to;
  }
  return std::nullopt;
}

}  // namespace vantor
