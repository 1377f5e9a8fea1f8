// The precomputed storm-filter files of the sample set: storm-track maps of two runs, two seasons.
#pragma once

#include <string>

#include "sample/sample_grid.h"

namespace vantor::sample {

// Writes <dir>/Runpresa/stormfilt.pres.{djf,jja}.dat (the control run) and
// <dir>/Run34m2a/stormfilt.34m2a.{djf,jja}.dat (a warmer run with tracks
// shifted poleward): one title line, then the 96 x 48 band-pass filtered
// 500 mb height variability (m) in field order, eight values of 10 columns
// with 3 decimals a line.
void write_storm_filter_files(const std::string& dir, const SampleGrid& standard);

}  // namespace vantor::sample
