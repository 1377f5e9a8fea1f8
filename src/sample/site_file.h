// The site file and the description of the sample set.
#pragma once

#include <string>

namespace vantor::sample {

// The site file "vantor.site" for a set in the absolute directory `dir`:
// the run, storm-filter, data and climatology directories below `dir` and
// the slots that the built-in catalogue leaves blank.
std::string site_file_text(const std::string& dir);

// A plain-text description of the set: every slot and file and what it is
// for; `with_cmip` adds the CMIP-style runs of dir/cmip/.
std::string readme_text(const std::string& dir, bool with_cmip = true);

}  // namespace vantor::sample
