// The observed 0.5-degree climatology files (CRU layout) of the sample set.
#pragma once

#include <string>

#include "sample/sample_grid.h"

namespace vantor::sample {

// Writes <dir>/ctmp8190.dat (temperature, tenths of a degree Celsius),
// cpre8190.dat (precipitation, tenths of mm/day) and ccld8190.dat (cloud
// cover, hundredths): two header lines, then twelve maps of 360 lines
// (northernmost row first) of 720 five-column integers; -9999 over the
// oceans and Antarctica. The values are the observed climate interpolated
// from the standard grid.
void write_cru_files(const std::string& dir, const SampleGrid& standard);

}  // namespace vantor::sample
