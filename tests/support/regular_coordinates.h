// Test helper: gives a written history file lon and lat coordinate variables
// of a regular grid, so that it is read by its coordinates.
#pragma once

#include <string>

namespace vantor::test {

// Adds double-precision "lon" (degrees_east) and "lat" (degrees_north)
// coordinate variables over the file's "lon" and "lat" dimensions: cell
// centres of a regular grid of their lengths, from longitude 0 eastward and
// from the south pole northward. Throws std::runtime_error naming the file
// and the library's error text on failure.
void add_regular_coordinates(const std::string& path);

}  // namespace vantor::test
