// Output text files written line by line: created anew, checked on every write and at close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "text/new_file.h"

namespace vantor {

// One output text file. Writes go through stdio buffering; a failed open,
// write, flush or close becomes a Fatal naming the file. Close every file
// explicitly: the destructor (reached on the way out of a fatal error) closes
// without a report.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile() {
    if (f_ && owned_) std::fclose(f_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Remove any old file of that name, then create it empty. Only a regular
  // file or a symbolic link is removed (a link itself, never what it points
  // to): anything else in the way is a Fatal (see check_replaceable). The new
  // file has mode 0666 less the umask.
  void create(const std::string& path);
  // Open for appending (create when missing); a symbolic link at that name is
  // refused, not followed.
  void append(const std::string& path);
  // Adopt an already open stream (for example stdout); not closed by us.
  void adopt(std::FILE* f, std::string name);
  // Flush and close; a write that failed since the file was opened, or a
  // failing flush or close, is a Fatal naming the file.
  void close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& path() const { return path_; }
  std::FILE* stream() { return f_; }

  void line(std::string_view s);  // s and a newline
  void flush();
  // Flushes and returns the size written so far (the position in the file);
  // a failing flush is a Fatal naming the file.
  std::uint64_t flushed_size();
  // Closes without a report, as the destructor does.
  void drop() noexcept;

 private:
  std::FILE* f_ = nullptr;
  bool owned_ = false;
  std::string path_;
};

// Write one line to standard output (the listing). A failed write is a Fatal
// naming "standard output".
void listing_line(std::string_view s);
// Flush standard output. A write to it that failed at any time (also through
// other stdio calls), or the flush itself, is a Fatal naming "standard output".
void flush_listing();

}  // namespace vantor
