// Output text files and the listing on standard output.
#include "text/text_file.h"

#include <cerrno>
#include <cstring>

#include "text/fatal.h"

namespace vantor {

void TextFile::create(const std::string& path) {
  close();
  std::remove(path.c_str());
  // Created as a new file: an old file that could not be removed is an error.
  f_ = std::fopen(path.c_str(), "wx");
  if (!f_) throw Fatal(" *** Error: cannot create file " + path + ": " + std::strerror(errno));
  owned_ = true;
  path_ = path;
}

void TextFile::append(const std::string& path) {
  close();
  f_ = std::fopen(path.c_str(), "a");
  if (!f_) throw Fatal(" *** Error: cannot open file " + path + ": " + std::strerror(errno));
  owned_ = true;
  path_ = path;
}

void TextFile::adopt(std::FILE* f, std::string name) {
  close();
  f_ = f;
  owned_ = false;
  path_ = std::move(name);
}

void TextFile::close() {
  if (!f_) return;
  const bool bad = std::ferror(f_) != 0;
  const int rc = owned_ ? std::fclose(f_) : std::fflush(f_);
  f_ = nullptr;
  if ((bad || rc != 0) && owned_) {
    std::string p = path_;
    path_.clear();
    throw Fatal(" *** Error: cannot write file " + p);
  }
}

void TextFile::line(std::string_view s) {
  if (!f_) return;
  std::fwrite(s.data(), 1, s.size(), f_);
  std::fputc('\n', f_);
}

void TextFile::flush() {
  if (f_) std::fflush(f_);
}

void listing_line(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace vantor
