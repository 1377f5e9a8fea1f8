// A cookie stream that copies what it reads.
#include "driver/request_capture.h"

#include <unistd.h>

#include <cerrno>

#include "text/fatal.h"

namespace vantor {

// The descriptor is read directly, beneath any buffering of `in`, so bytes the FILE had already
// buffered would never reach the copy.
CapturedInput::CapturedInput(std::FILE* in) : fd_(::fileno(in)) {
  cookie_io_functions_t io{};
  // Only a read function is given; the lambda adapts the static member to the cookie signature
  // that returns ssize_t.
  io.read = [](void* self, char* buf, std::size_t size) -> ssize_t { return CapturedInput::read(self, buf, size); };
  f_ = ::fopencookie(this, "r", io);
  if (!f_) throw Fatal(" *** Error: cannot read the request from standard input");
}

CapturedInput::~CapturedInput() {
  if (f_) std::fclose(f_);
}

long CapturedInput::read(void* self, char* buf, std::size_t size) {
  auto* c = static_cast<CapturedInput*>(self);
  ssize_t got;
  do {
    // A read interrupted by a signal is retried instead of passing the interruption on to the
    // stream as an error.
    got = ::read(c->fd_, buf, size);
  } while (got < 0 && errno == EINTR);
  // Only bytes actually delivered are kept; 0 (end of input) and -1 (error) go back to stdio
  // unchanged.
  if (got > 0) c->text_.append(buf, static_cast<std::size_t>(got));
  return got;
}

std::string CapturedInput::request_text() const {
  std::size_t at = 0;
  while (at < text_.size()) {
    const std::size_t eol = text_.find('\n', at);
    const std::size_t next = eol == std::string::npos ? text_.size() : eol + 1;
    // Cuts just after the first line that starts with ten '=': "a\n==========\nxyz" gives
    // "a\n==========\n"; with no such line, everything read is returned.
    if (text_.compare(at, 10, "==========") == 0) return text_.substr(0, next);
    at = next;
  }
  return text_;
}

}  // namespace vantor
