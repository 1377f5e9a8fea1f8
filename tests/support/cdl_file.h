// Test helper: a small netCDF file written from its CDL text by ncgen.
#pragma once

#include <string>

namespace vantor::test {

// Whether ncgen is on the PATH (tests that need it skip without it).
bool have_ncgen();

// Writes `path` from the CDL text `cdl`: netCDF-4 when `netcdf4` (needed for
// variables and attributes of type string, and for chunked variables of
// which nothing is written), else the classic format. Throws
// std::runtime_error naming the file when ncgen fails.
void write_cdl(const std::string& path, const std::string& cdl, bool netcdf4 = false);

}  // namespace vantor::test
