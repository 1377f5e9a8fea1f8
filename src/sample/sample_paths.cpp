// Directory creation and absolute paths.
#include "sample/sample_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "text/fatal.h"

namespace vantor::sample {

void make_directories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  struct stat st;
  // Success is judged by stat afterwards, so an existing directory passes and an existing
  // non-directory fails; the error code only adds its message.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw Fatal(" *** Error: cannot create the directory " + path + (ec ? ": " + ec.message() : std::string()));
  }
}

std::string absolute_path(const std::string& path) {
  std::filesystem::path p = std::filesystem::absolute(path).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace vantor::sample
