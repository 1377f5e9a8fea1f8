// The whole sample run set: histories, other sources, site file, written into one directory.
#pragma once

#include <string>
#include <vector>

namespace vantor::sample {

// Writes the complete set into `dir` (created when missing; files of an
// earlier set are replaced) and returns the paths written, relative to
// `dir`, in the order written. `mask_path` names the 96 x 48 land-sea mask
// file; empty to look for the project's own (see locate_standard_mask).
// `with_cmip` adds the CMIP-style runs in dir/cmip/ (cmip_files.h), which
// take most of the writing time; the rest of the set is the same without them.
// Deterministic: the same set for the same directory, except that the site
// file and the README name the directory. Fatal on any error.
std::vector<std::string> write_sample_set(const std::string& dir, const std::string& mask_path = "",
                                          bool with_cmip = true);

}  // namespace vantor::sample
