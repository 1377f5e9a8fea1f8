// Test helper: what the comparisons with CDO share — finding the program and
// describing the 96 x 48 standard grid to it as the program places it.
#pragma once

#include <string>

namespace vantor::test {

// The program named `name` on PATH, or empty.
std::string on_path(const std::string& name);

// A CDO grid description of the 96 x 48 standard grid as the overlay map
// places it: centres and edges from the grid catalogue, the first column
// starting at longitude 0, latitude edges those of the coarse side of a pair
// (at the mean of the neighbouring latitudes' sines), rows south to north.
std::string standard_grid_description();

}  // namespace vantor::test
