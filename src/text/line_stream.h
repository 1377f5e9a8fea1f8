// A text file read line by line through one reusable buffer, from any byte offset.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// Reads a file in large chunks and hands out its lines (without the line
// ending; a final line without a newline still counts). The buffer is kept
// between files, so reading many files allocates only once. A line stays
// valid until the next call of next().
class LineStream {
 public:
  LineStream();
  ~LineStream();
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;

  // Open `path` and position at byte `offset`, counting that position as
  // being after line `line_no`. False when the file cannot be opened or the
  // offset cannot be reached.
  bool open(const std::string& path, std::uint64_t offset = 0, std::size_t line_no = 0);
  // Hand out the lines of a text held in memory instead of a file.
  void assign(std::string_view text);
  void close();
  bool is_open() const { return f_ != nullptr; }

  // The next line; false at the end of the file (or on a read error, see failed()).
  bool next(std::string_view& line);
  // Step over n lines; returns how many were there.
  std::size_t skip(std::size_t n);

  // Byte offset of the next line to be handed out, and lines handed out so far.
  std::uint64_t offset() const { return offset_; }
  std::size_t line_number() const { return line_no_; }
  const std::string& path() const { return path_; }
  bool failed() const { return failed_; }

 private:
  bool fill();  // move the unread tail to the front and read more; false when nothing new

  std::FILE* f_ = nullptr;
  std::string path_;
  std::vector<char> buf_;
  std::size_t begin_ = 0;  // first unread byte in buf_
  std::size_t end_ = 0;    // one past the last valid byte in buf_
  bool eof_ = false;
  bool failed_ = false;
  std::uint64_t offset_ = 0;
  std::size_t line_no_ = 0;
};

}  // namespace vantor
