// Converting a variable's values from the units its file gives into the units
// the program expects, by the units' meaning (prefixes, products, offsets),
// with a few spellings common in climate files and the density of water for
// mass fluxes taken as depths per time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// A linear change of units: out = in * scale + offset. A change that cannot
// be made carries its reason in `fault` instead.
struct UnitsChange {
  double scale = 1.0;
  double offset = 0.0;
  std::string fault;
  bool ok() const { return fault.empty(); }
};

// The change from units `from` into units `to` (texts as in a "units"
// attribute). Empty `from` (no units given) is no change. Besides what the
// units database knows, "gpm" is the metre, "mb" the millibar (not the
// millibarn), "fraction" the number 1; a mass flux (like "kg m-2 s-1") taken
// into a depth per time (like "m s-1" or "mm/day") is a flux of water:
// divided by 1000 kg m-3. Units that are unknown, or that measure different
// things, give a fault naming both, e.g.
//   units "kg m-2" cannot be converted to "m/s"
//
// The units climate files use most (kelvin and degrees Celsius, pascal,
// hectopascal and millibar, metres, millimetres a day, metres a second, the
// mass flux of water, watts a square metre, 1, % and a few more, in their
// usual spellings) are answered from a table of what the database gives for
// them; the units database is read, once, only for a text the table does not
// know.
UnitsChange units_change(std::string_view from, std::string_view to);

// The same change always worked out by the units database, the table left
// aside (what the table is checked against).
UnitsChange units_change_by_database(std::string_view from, std::string_view to);

// Whether this process has read the units database.
bool units_database_read();

// The unit texts units_change answers from its table.
std::vector<std::string_view> tabled_units();

// Applies `c` to values[0..n), leaving values equal to `missing` and NaN as
// they are.
void apply_units_change(const UnitsChange& c, double* values, std::size_t n, double missing);

}  // namespace vantor
