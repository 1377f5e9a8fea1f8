// An output file written under a scratch name and renamed into place only when complete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include <cairo.h>

namespace vantor::plot {

// The scratch file lies in the same directory as the final one, so the rename
// is atomic: readers see either the old file or the whole new one. It is
// created exclusively under a fresh, unpredictable name (never through a link
// standing there) with the mode of a new output (0666 less the umask); the
// rename replaces whatever file or link stands at the final name, never what a
// link points to. Everything the drawing program writes goes through here.
class PendingFile {
 public:
  // Fatal naming `final_path` when the scratch file cannot be created.
  explicit PendingFile(std::string final_path);
  ~PendingFile();  // removes the scratch file unless committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& temp_path() const { return temp_; }
  const std::string& final_path() const { return final_; }

  // Appends bytes to the scratch file; false (errno kept for commit) on failure.
  bool write(const void* data, std::size_t size);
  void write(std::string_view text) { write(text.data(), text.size()); }

  // A cairo write function over write(); `closure` is the PendingFile.
  static cairo_status_t cairo_write(void* closure, const unsigned char* data, unsigned int length);

  // Closes the scratch file and renames it to the final name; Fatal naming
  // the final name when a write, the close or the rename failed.
  void commit();

 private:
  std::string final_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  int error_ = 0;  // errno of the first failed write
  bool committed_ = false;
};

}  // namespace vantor::plot
