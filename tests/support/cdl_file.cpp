// Test helper: netCDF files from CDL text.
#include "support/cdl_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vantor::test {

// std::system returns 0 only when the shell's `command -v` finds ncgen; all its output is
// discarded so the check prints nothing.
bool have_ncgen() { return std::system("command -v ncgen > /dev/null 2>&1") == 0; }

void write_cdl(const std::string& path, const std::string& cdl, bool netcdf4) {
  const std::string text = path + ".cdl";
  {
    // The inner scope closes the stream before ncgen reads the file, and a failed flush is the
    // only write check.
    std::ofstream out(text);
    out << cdl;
    if (!out.flush()) throw std::runtime_error(text + ": cannot be written");
  }
  const std::string cmd =
      std::string("ncgen ") + (netcdf4 ? "-k nc4 " : "-k classic ") + "-o '" + path + "' '" + text + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error(path + ": ncgen failed on " + text);
  // The .cdl text is removed only after ncgen succeeds, so on failure it stays beside `path` for
  // the error message to point at.
  std::remove(text.c_str());
}

}  // namespace vantor::test
