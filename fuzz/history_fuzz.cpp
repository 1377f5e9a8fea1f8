// Fuzz target: a run's history file in its netCDF form, opened and fetched
// through HistoryReader the normal way (a fresh reader per input, so no file
// stays pooled from one input to the next).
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
// Each input is therefore first opened by nc_open alone in a child process,
// and an input that kills the child is passed over.
//
// Second, a classic header of a few hundred bytes may claim a name, an
// attribute or an array of gigabytes, and libnetcdf asks for (and clears) that
// much memory before it finds the file too short; nc_open then reports an
// error, which the program turns into its message, but under the sanitizer the
// request alone runs out of memory or time. So requests above 256 MB return
// null here (libnetcdf then fails the open at once). The program's own
// allocations stay far below that (a 720 x 360 grid in double precision is
// 2 MB), and a refused one still fails loudly (std::bad_alloc is not caught).

#include <netcdf.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <memory>

#include "core/run_catalogue.h"
#include "fuzz_support.h"
#include "history/grid_record.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "text/arrays.h"
#include "text/fatal.h"

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

namespace {

// True when nc_open (and nc_close) of `path` return in a child process.
bool library_survives_open(const std::string& path) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    // The library's own death is expected here: no sanitizer or fuzzer
    // report, no crash file, just the signal.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGABRT}) ::sigaction(sig, &dfl, nullptr);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
    int ncid = 0;
    if (nc_open(path.c_str(), NC_NOWRITE, &ncid) == NC_NOERR) nc_close(ncid);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  static const std::string base = fuzz::scratch_file("run1");
  fuzz::write_bytes(base + ".nc", data, size);
  if (!library_survives_open(base + ".nc")) return 0;
  static OverlayMap map;
  static std::unique_ptr<Field> field = std::make_unique<Field>();
  static std::unique_ptr<LandMask> imap = std::make_unique<LandMask>();
  RunCatalogue cat;
  SiteConfig site;
  site.run_dir = fuzz::scratch_dir();
  init_catalogue(cat, site);
  cat.slot(1) = base;
  GridRecord grid;
  HistoryReader reader(cat, grid, map);
  Units30 units;
  Title80 title;
  int nlon = 0, nlat = 0, iflag = 0;
  // A surface field's annual mean, a level field in a month, and the land
  // mask in a season window: the seeds hold variables of these names.
  struct Ask {
    const char* name;
    int iper, lev;
  };
  for (const Ask& a : {Ask{"TS", 0, 1}, Ask{"T", 2, 2}, Ask{"LMASK", 7, 1}}) {
    try {
      reader.readfiel2({Name8(a.name), a.iper, 1, a.lev}, {field->data(), *imap, units, nlon, nlat, iflag, title});
    } catch (const Fatal&) {
      break;
    }
  }
  reader.close_all();
  return 0;
}
