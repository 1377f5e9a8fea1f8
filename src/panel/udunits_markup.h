// Units texts of the plotting markup ("@S@o@N@C") in the spelling UDUNITS and
// the netCDF tools understand ("degC").
#pragma once

#include <optional>
#include <string_view>

namespace vantor {

// The UDUNITS spelling of a units text, surrounding blanks ignored; nothing
// when the table does not know the text (the caller keeps it as written).
// A blank text has no unit and is not in the table.
std::optional<std::string_view> udunits_of_markup(std::string_view markup);

}  // namespace vantor
