// The optional site file "vantor.site": directories, catalogue slots,
// switches and the run tag of this deployment.
#pragma once

#include <string>

#include "core/run_catalogue.h"
#include "text/fixed_columns.h"
#include "text/line_stream.h"

namespace vantor {

inline constexpr const char* kSiteFileName = "vantor.site";

// Directory holding the running program (for the bundled converter).
std::string program_directory();

// Build the run catalogue: built-in values, then the site file's settings.
// `site_text` is the file's content (empty when there is no file); `default_converter_dir`
// is used when the file names no converter directory. Besides a slot's path
// (slot.N), the file may say what else of run N: slot.N.files, slot.N.years,
// slot.N.mask and slot.N.map.NAME (the run's options), and map.NAME for every
// run (the catalogue's names); a slot named by its files alone has no path,
// and one with both a path and files is refused. A '#' at the start of a
// line or after a blank starts a comment. Fatal on a bad line (an empty
// directory value among them), and on a setting that makes any path the
// program keeps or builds longer than kPathWidth (naming the key, the slot and
// the line); nothing is cut.
void configure_catalogue(RunCatalogue& cat, const std::string& site_text,
                         const std::string& default_converter_dir);

// Read ./vantor.site when it exists and configure the catalogue from it.
void load_site(RunCatalogue& cat);

}  // namespace vantor
