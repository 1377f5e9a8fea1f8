// Shared pieces of the fuzz targets: a private scratch directory per process,
// writing the fuzz input to a file there, and a silenced standard output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vantor::fuzz {

// Removes the scratch directory when the process ends normally.
inline void remove_scratch();

// A directory of this process alone (parallel fuzz jobs each get their own).
// It lies in memory (/dev/shm) where the system has that: a target writes
// every input to a file there, and a disk file system makes each rewrite
// cost more than the reading it serves. FUZZ_SCRATCH names another place.
inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    const char* chosen = std::getenv("FUZZ_SCRATCH");
    std::string base = chosen && *chosen ? chosen : "";
    if (base.empty() && ::access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
    if (base.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string tmpl = base + "/vantor-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }();
  return dir;
}

inline void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch_dir(), ec);
}

// Full name of a file in the scratch directory; `name` may hold subfolders,
// which are made.
inline std::string scratch_file(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(scratch_dir()) / name;
  std::filesystem::create_directories(p.parent_path());
  return p.string();
}

// Writes the bytes to `path`, replacing the file's contents. A target writes
// one path over and over: the file stays open for writing, and each input is
// written over the last one and the file cut to its length.
inline void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  static std::string open_path;
  static int fd = -1;
  if (path != open_path) {
    if (fd >= 0) ::close(fd);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    open_path = path;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t w = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) std::abort();
    done += static_cast<std::size_t>(w);
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) std::abort();
}

// The readers announce files and print errors on standard output: send it to
// /dev/null (libFuzzer reports on standard error), and make the scratch directory.
inline void quiet_start() {
  std::fflush(stdout);
  const int fd = ::open("/dev/null", O_WRONLY);
  if (fd >= 0) {
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  scratch_dir();
  std::atexit(remove_scratch);
}

}  // namespace vantor::fuzz
