// Output text files written line by line: created anew, closed on destruction.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vantor {

// One output text file. Writes go through stdio buffering; a failed open or
// write becomes a Fatal naming the file.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile() {
    if (f_ && owned_) std::fclose(f_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Remove any old file of that name, then create it empty.
  void create(const std::string& path);
  // Open for appending (create when missing).
  void append(const std::string& path);
  // Adopt an already open stream (for example stdout); not closed by us.
  void adopt(std::FILE* f, std::string name);
  void close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& path() const { return path_; }
  std::FILE* stream() { return f_; }

  void line(std::string_view s);  // s and a newline
  void flush();

 private:
  std::FILE* f_ = nullptr;
  bool owned_ = false;
  std::string path_;
};

// Write one line to standard output (the listing).
void listing_line(std::string_view s);

}  // namespace vantor
