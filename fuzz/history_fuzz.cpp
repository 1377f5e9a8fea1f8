// Fuzz target: a run's history file in its netCDF form, opened from memory
// and fetched through HistoryReader the normal way (its files closed after
// each input, so no file stays pooled from one input to the next).
//
// The header checks of the program's own code are what is under test; two
// allowances are made for libnetcdf itself.
//
// First, a classic header can make nc_open die inside the library (for one, a
// division by zero in its variable-size check, NC_check_vlen, when a variable
// of a 64-bit-offset file has type code 12, which only the CDF-5 format
// knows, and so an element size of 0) before nc_open returns. The program
// refuses that case itself before opening (history/classic_extent.h); for
// whatever else the library may die on, no check after nc_open can help.
// Each input that the program would hand to the library is therefore first
// opened by the library alone in a helper process (OpenProbe), and an input
// that kills the helper is passed over.
// The helper is forked once and serves input after input; it is forked again
// only after one killed it (or after kProbeInputs inputs, so that what the
// library keeps from failed opens cannot pile up).
//
// Second, a classic header of a few hundred bytes may claim a name, an
// attribute or an array of gigabytes, and libnetcdf asks for (and clears) that
// much memory before it finds the file too short; nc_open then reports an
// error, which the program turns into its message, but under the sanitizer the
// request alone runs out of memory or time. So requests above 64 MB return
// null here (libnetcdf then fails the open at once). The program's own
// allocations stay far below that (a 720 x 360 grid in double precision is
// 2 MB), and a refused one still fails loudly (std::bad_alloc is not caught).

#include <memory>
#include <span>

#include "core/run_catalogue.h"
#include "fuzz_support.h"
#include "history/classic_extent.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "open_probe.h"
#include "text/arrays.h"
#include "text/fatal.h"

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  const std::span<const std::uint8_t> bytes(data, size);
  static const std::string base = fuzz::scratch_file("run1");
  static const bool kept = (fuzz::keep_library_table(), true);
  static_cast<void>(kept);
  // The library sees only a classic file that passes the program's own
  // header check (or a file of another format): only such a file is probed.
  bool refused = false;
  try {
    check_classic_extent(base + ".nc", bytes);
  } catch (const Fatal&) {
    refused = true;
  }
  static fuzz::OpenProbe probe;
  if (!refused && !probe.survives(bytes)) return 0;
  static OverlayMap map;
  static std::unique_ptr<Field> field = std::make_unique<Field>();
  // One reader for every input, as the program keeps one for the whole run
  // (its work areas are made once); closing its files after each input
  // leaves nothing of one input's file for the next.
  static RunCatalogue cat = [] {
    RunCatalogue c;
    SiteConfig site;
    site.run_dir = fuzz::scratch_dir();
    init_catalogue(c, site);
    c.slot(1) = base;
    return c;
  }();
  static HistoryReader reader(cat, map);
  reader.files().read_from_memory(base + ".nc", bytes);
  // A surface field's annual mean, a level field in a month, and the land
  // mask in a season window: the seeds hold variables of these names.
  struct Ask {
    const char* name;
    int iper, lev;
  };
  for (const Ask& a : {Ask{"TS", 0, 1}, Ask{"T", 2, 2}, Ask{"LMASK", 7, 1}}) {
    try {
      const FieldValue v = reader.readfiel2({Name8(a.name), a.iper, 1, a.lev});
      std::copy(v.field.begin(), v.field.end(), field->begin());
    } catch (const Fatal&) {
      break;
    }
  }
  reader.close_all();
  return 0;
}
