// Chunked line-by-line reading of text files.
#include "text/line_stream.h"

#include <cstring>

#include <sys/types.h>

namespace vantor {

namespace {
// Initial buffer size (1 MiB). open() only ever grows the buffer to at least this, and the buffer
// is kept for later files.
constexpr std::size_t kChunk = 1 << 20;
}

LineStream::LineStream() = default;

LineStream::~LineStream() { close(); }

bool LineStream::open(const std::string& path, std::uint64_t offset, std::size_t line_no) {
  close();
  path_ = path;
  begin_ = end_ = 0;
  eof_ = failed_ = false;
  offset_ = offset;
  line_no_ = line_no;
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) return false;
  if (buf_.size() < kChunk) buf_.resize(kChunk);  // the buffer is made by the first file read
  // offset_ starts at the given offset, so offset() reports positions in the file itself, not
  // counted from where reading began.
  if (offset > 0 && fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) {
    close();
    return false;
  }
  return true;
}

void LineStream::assign(std::string_view text) {
  close();
  path_.clear();
  buf_.assign(text.begin(), text.end());
  begin_ = 0;
  end_ = buf_.size();
  eof_ = true;
  failed_ = false;
  offset_ = 0;
  line_no_ = 0;
}

void LineStream::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

bool LineStream::fill() {
  if (!f_ || eof_) return false;
  const std::size_t tail = end_ - begin_;
  if (begin_ > 0) {
    // The source and destination can overlap when the tail is longer than begin_, so memmove is
    // needed rather than memcpy.
    if (tail > 0) std::memmove(buf_.data(), buf_.data() + begin_, tail);
    begin_ = 0;
    end_ = tail;
  }
  // When one unfinished line fills the whole buffer, fread would get zero bytes of room and return
  // 0, which the next step would take for end of file; doubling the buffer prevents that.
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);  // a line longer than the buffer
  const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
  if (got == 0) {
    eof_ = true;
    if (std::ferror(f_)) failed_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool LineStream::next(std::string_view& line) {
  std::size_t scanned = begin_;
  for (;;) {
    // Only bytes not yet searched are scanned, so a long line split over several fills is not
    // searched again from its start.
    const void* nl = end_ > scanned ? std::memchr(buf_.data() + scanned, '\n', end_ - scanned) : nullptr;
    if (nl) {
      const std::size_t e = static_cast<std::size_t>(static_cast<const char*>(nl) - buf_.data());
      std::size_t len = e - begin_;
      // The offset counts the full line ending, since len is taken before any '\r' is removed:
      // "ab\r\n" gives len 3, so offset_ grows by 4 and the line is "ab".
      offset_ += len + 1;
      if (len > 0 && buf_[e - 1] == '\r') --len;
      line = std::string_view(buf_.data() + begin_, len);
      begin_ = e + 1;
      ++line_no_;
      return true;
    }
    const std::size_t seen = end_ - begin_;
    if (!fill()) break;
    // fill() moved the tail to the front, so the first `seen` bytes there are already known to
    // hold no newline.
    scanned = begin_ + seen;
  }
  if (begin_ == end_) return false;
  // A final line without a newline.
  std::size_t len = end_ - begin_;
  offset_ += len;
  if (buf_[end_ - 1] == '\r') --len;
  line = std::string_view(buf_.data() + begin_, len);
  begin_ = end_;
  ++line_no_;
  return true;
}

std::size_t LineStream::skip(std::size_t n) {
  std::string_view line;
  std::size_t k = 0;
  while (k < n && next(line)) ++k;
  return k;
}

}  // namespace vantor
