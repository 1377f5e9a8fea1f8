// Field catalogue family: RUNOFB: total runoff and the drainage-basin runoff table.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "fields/derivation.h"
#include "text/fixed_columns.h"
#include "text/line_stream.h"

namespace vantor {

inline constexpr int kBasins = 21;

// RUNOFB returns runoff plus drainage like RUNOFT and also writes, into the
// summary listing, the annual mean runoff of 21 drainage basins beside the
// observed UNESCO values. For an ensemble the basin map is read and the areas
// summed at the first member, the runoff is summed over every member, and the
// table (of the member mean) is written once at the last member.
class BasinRunoff {
 public:
  // Adds this family's exact names to the catalogue's table.
  void register_into(FormulaTable& table);

  void runofb(Derivation& d);

  // Path of the basin map under the site's data directory.
  static std::string map_path(const RunCatalogue& cat);

  // Basin code of every point of the grid (1..21 a basin, anything else none).
  std::unique_ptr<Field> BASIN = std::make_unique<Field>();
  std::array<double, kBasins> ABASIN{};  // area of each basin (unit sphere, then km^2)
  std::array<double, kBasins> RBASIN{};  // area-weighted runoff sum, then mm/yr

 private:
  void read_map(Derivation& d);
  void write_table(Derivation& d);

  LineStream map_file_;  // the basin map file, kept to reuse its buffer
};

}  // namespace vantor
