// Conversion of a model-form history file into its netCDF form.
#pragma once

#include <string>

namespace vantor {

// Reads the model-form file `model_path` and writes its netCDF form to
// `nc_path`: dimensions "lon", "lat", "lev" (when the history has levels)
// and "time"; single-precision variables "lev", "time" and every field
// variable with its "units" attribute; the global attribute "title". The
// file is written under a temporary name beside `nc_path` and renamed when
// complete, so a failure leaves no partial file. Throws Fatal naming the
// file on malformed input or a failed write.
void convert_history(const std::string& model_path, const std::string& nc_path);

}  // namespace vantor
