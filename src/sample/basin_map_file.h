// The drainage-basin map of the sample set: 21 basins on the 96 x 48 grid in the observed-map file layout.
#pragma once

#include <string>
#include <vector>

#include "sample/sample_grid.h"

namespace vantor::sample {

// Basin code (1..21, 0 for none) of every point of the standard grid: land
// points by the ocean (or inland sink) their rivers reach.
std::vector<int> basin_codes(const SampleGrid& standard);

// Writes the basin map file: the header "BASN" with 96 and 48 in columns
// 9-24, three comment lines, then one line per latitude row from the
// northernmost, eight label columns and 96 code characters ("1".."9",
// "A".."L", blank for none), each row starting at longitude index 49.
void write_basin_map(const std::string& path, const SampleGrid& standard);

}  // namespace vantor::sample
