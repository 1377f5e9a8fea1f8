// Fuzz target: a file not in the model's own form, opened from memory and
// read by its coordinates (CfFieldReader): every variable of the file, each
// for the mean of all samples, for the first calendar month and for the
// season around it, at level 1. What decides whether a variable can be
// placed, dated and read (axes by role, longitudes rolled and cut, latitudes
// turned, bounds, calendars and time units, levels, packing, the marks of no
// data, the overlap map) is under test; a refusal is a Fatal, anything else
// is a finding.
//
// The input reaches the library as the program hands it over: a file of a
// classic format only after the program's own header check
// (history/classic_extent.h), then, as in history_fuzz, after a helper
// process has opened it with the library alone (an input the library itself
// dies on is passed over). Inputs of the netCDF-4 (HDF5) format are passed
// over: the HDF5 library's own parsing of damaged files is not what is under
// test here, and its failures on them (crashes and leaks inside the library)
// would hide the program's. The requests above 64 MB return null for the
// same reason as in history_fuzz.
#include <netcdf.h>
#include <netcdf_mem.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "history/cf_field_reader.h"
#include "history/classic_extent.h"
#include "open_probe.h"
#include "text/fatal.h"

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  const std::span<const std::uint8_t> bytes(data, size);
  // Only the classic formats: "CDF" and a version byte of 1, 2 or 5.
  if (size < 4 || std::memcmp(data, "CDF", 3) != 0 || (data[3] != 1 && data[3] != 2 && data[3] != 5)) return 0;
  static const std::string file = fuzz::scratch_file("cf1.nc");
  static const bool kept = (fuzz::keep_library_table(), true);
  static_cast<void>(kept);
  try {
    check_classic_extent(file, bytes);
  } catch (const Fatal&) {
    return 0;
  }
  static fuzz::OpenProbe probe;
  if (!probe.survives(bytes)) return 0;
  int ncid = -1;
  if (nc_open_mem(file.c_str(), NC_NOWRITE, size, const_cast<std::uint8_t*>(data), &ncid) != NC_NOERR) return 0;
  int nvars = 0;
  if (nc_inq_nvars(ncid, &nvars) == NC_NOERR) {
    CfFieldReader reader(ncid, file);
    struct Ask {
      int period;
      bool seasons;
    };
    for (int v = 0; v < nvars; ++v) {
      char name[NC_MAX_NAME + 1] = {};
      if (nc_inq_varname(ncid, v, name) != NC_NOERR) continue;
      for (const Ask& a : {Ask{0, false}, Ask{1, false}, Ask{1, true}}) {
        try {
          const CfFieldResult r = reader.read({name, a.period, a.seasons, 1});
          static_cast<void>(r);
        } catch (const Fatal&) {
        }
      }
    }
  }
  nc_close(ncid);
  return 0;
}
