// Shared pieces of the fuzz targets: a private scratch directory per process,
// writing the fuzz input to a file there, and a silenced standard output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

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
inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vantor-fuzz-XXXXXX";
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

// Writes the bytes to `path`, replacing the file.
inline void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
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
