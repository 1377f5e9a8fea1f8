// Test helper: a fresh temporary directory, removed with its content on destruction.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vantor::plot::test {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern lives in a writable
    // std::string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantor-plot-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = tmpl;
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted because each copy would remove the same directory.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace vantor::plot::test
