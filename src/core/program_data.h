// The data files a program reads at run time (the land-sea mask), found from
// where the running program itself lies: beside it in the build tree, below
// its installation prefix when installed, else in the source tree it was
// built from.
#pragma once

#include <string>
#include <vector>

namespace vantor {

// The installed data directory as seen from the directory holding the
// programs ("../share/vantor" for the usual prefix layout). The build sets it
// from the install directories; a relative value keeps an installation
// working wherever its prefix is moved.
const char* installed_data_from_program_dir();

// Where the file `name` is looked for, in order, for a program in
// `program_dir`: "<program_dir>/data/<name>" (the copy the build puts beside
// the programs), "<program_dir>/<installed data dir>/<name>" (an
// installation, "bin/.." written shorter; the directory as it is when
// absolute), and
// "<source_data_dir>/<name>" when `source_data_dir` is not empty.
std::vector<std::string> program_data_candidates(const std::string& program_dir, const std::string& name,
                                                 const std::string& source_data_dir);

// The first of those candidates that is a regular file (symbolic links
// followed), for the running program; empty when there is none.
std::string find_program_data(const std::string& name, const std::string& source_data_dir);

}  // namespace vantor
