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

#include <netcdf.h>
#include <netcdf_mem.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <span>
#include <vector>

#include "core/run_catalogue.h"
#include "fuzz_support.h"
#include "history/classic_extent.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "text/arrays.h"
#include "text/fatal.h"

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

// Reads or writes all n bytes; false when the other end is gone.
bool full_io(int fd, void* buf, std::size_t n, bool write) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    const ssize_t r = write ? ::send(fd, p, n, MSG_NOSIGNAL) : ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// A helper process that opens (and closes) each input it is sent with the
// library alone and answers with one byte; its death is the answer "no".
class OpenProbe {
 public:
  static constexpr int kProbeInputs = 20000;

  ~OpenProbe() { stop(); }

  // True when the library's open and close of `bytes` return.
  bool survives(std::span<const std::uint8_t> bytes) {
    if (pid_ > 0 && served_ >= kProbeInputs) stop();
    if (pid_ <= 0) start();
    ++served_;
    std::uint64_t n = bytes.size();
    char answer = 0;
    if (full_io(fd_, &n, sizeof n, true) && (n == 0 || full_io(fd_, const_cast<std::uint8_t*>(bytes.data()), n, true)) &&
        full_io(fd_, &answer, 1, false)) {
      return true;
    }
    stop();
    return false;
  }

 private:
  void start() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(sv[0]);
      serve(sv[1]);
    }
    ::close(sv[1]);
    fd_ = sv[0];
    served_ = 0;
  }

  // The helper's loop; it ends with the fuzzer (end of its socket).
  [[noreturn]] static void serve(int fd) {
    // The library's own death is expected here: no sanitizer or fuzzer
    // report, no crash file, just the signal.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGABRT}) ::sigaction(sig, &dfl, nullptr);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
    std::vector<std::uint8_t> buf;
    for (;;) {
      std::uint64_t n = 0;
      if (!full_io(fd, &n, sizeof n, false)) ::_exit(0);
      buf.resize(static_cast<std::size_t>(n));
      if (n > 0 && !full_io(fd, buf.data(), buf.size(), false)) ::_exit(0);
      int ncid = 0;
      if (nc_open_mem("probe.nc", NC_NOWRITE, buf.size(), buf.data(), &ncid) == NC_NOERR) nc_close(ncid);
      char answer = 1;
      if (!full_io(fd, &answer, 1, true)) ::_exit(0);
    }
  }

  void stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int served_ = 0;
};

// libnetcdf makes its table of open files (half a megabyte) with the first
// open and frees it with the last close; under the sanitizer that costs more
// than the open itself. An empty classic file held open for the whole run
// keeps the table (in the helper process too, which is forked later).
void keep_library_table() {
  static std::uint8_t empty[32] = {'C', 'D', 'F', 1};  // no records, dimensions, attributes or variables
  int ncid = 0;
  if (nc_open_mem("empty.nc", NC_NOWRITE, sizeof empty, empty, &ncid) != NC_NOERR) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  const std::span<const std::uint8_t> bytes(data, size);
  static const std::string base = fuzz::scratch_file("run1");
  static const bool kept = (keep_library_table(), true);
  static_cast<void>(kept);
  // The library sees only a classic file that passes the program's own
  // header check (or a file of another format): only such a file is probed.
  bool refused = false;
  try {
    check_classic_extent(base + ".nc", bytes);
  } catch (const Fatal&) {
    refused = true;
  }
  static OpenProbe probe;
  if (!refused && !probe.survives(bytes)) return 0;
  static OverlayMap map;
  static std::unique_ptr<Field> field = std::make_unique<Field>();
  static std::unique_ptr<LandMask> imap = std::make_unique<LandMask>();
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
  Units30 units;
  SourceDescription source;
  int nlon = 0, nlat = 0, iflag = 0;
  // A surface field's annual mean, a level field in a month, and the land
  // mask in a season window: the seeds hold variables of these names.
  struct Ask {
    const char* name;
    int iper, lev;
  };
  for (const Ask& a : {Ask{"TS", 0, 1}, Ask{"T", 2, 2}, Ask{"LMASK", 7, 1}}) {
    try {
      reader.readfiel2({Name8(a.name), a.iper, 1, a.lev}, {field->data(), *imap, units, nlon, nlat, iflag, source});
    } catch (const Fatal&) {
      break;
    }
  }
  reader.close_all();
  return 0;
}
