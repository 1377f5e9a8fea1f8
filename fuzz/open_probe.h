// The guard of the fuzz targets that hand their input to libnetcdf: a
// helper process that opens each input with the library alone first, so an
// input on which the library itself dies is passed over instead of being
// reported as a fault of the program; and the library's table of open files
// kept for the whole run.
#pragma once

#include <fcntl.h>
#include <netcdf.h>
#include <netcdf_mem.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace vantor::fuzz {

// Reads or writes all n bytes; false when the other end is gone.
inline bool full_io(int fd, void* buf, std::size_t n, bool write) {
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
    if (full_io(fd_, &n, sizeof n, true) &&
        (n == 0 || full_io(fd_, const_cast<std::uint8_t*>(bytes.data()), n, true)) && full_io(fd_, &answer, 1, false)) {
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
inline void keep_library_table() {
  static std::uint8_t empty[32] = {'C', 'D', 'F', 1};  // no records, dimensions, attributes or variables
  int ncid = 0;
  if (nc_open_mem("empty.nc", NC_NOWRITE, sizeof empty, empty, &ncid) != NC_NOERR) std::abort();
}

}  // namespace vantor::fuzz
