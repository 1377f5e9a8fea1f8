// Writing the CMIP-style files of the sample set: one model's monthly variables in time chunks and its land fraction.
#pragma once

#include <mutex>
#include <string>

#include "sample/cmip_models.h"
#include "sample/sample_grid.h"

namespace vantor::sample {

// Writes every file of `model` (cmip_file_names) into `dir`, as a CMIP6
// archive holds them: netCDF-4 (classic model), time unlimited, one chunk a
// time sample, deflated with shuffle; coordinates lat, lon (and plev) with
// bounds, time in kCmipTimeUnits on the noleap calendar with month-long
// bounds; the CF attributes (standard_name, long_name, units, axis,
// cell_methods, _FillValue and missing_value 1e20) and the global attributes
// a CMIP reader looks for (variable_id, source_id, table_id, frequency,
// experiment_id, variant_label, grid_label ...). The values come from a
// CmipRecord of the model on its grid (surface taken from `standard`) and
// keep 12 significant bits (bit rounding), which makes the set small.
// Each file is written under a temporary name renamed when complete;
// `library_lock`, where given, is held around the netCDF library's calls.
// Fatal on an output error.
void write_cmip_model(const std::string& dir, const SampleGrid& standard, const CmipModel& model,
                      std::mutex* library_lock = nullptr);

}  // namespace vantor::sample
