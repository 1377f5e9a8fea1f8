// The request as the program read it: a stream over standard input that keeps
// a copy of every byte it hands on, for the record in data_gcm.nc.
#pragma once

#include <cstdio>
#include <string>

namespace vantor {

class CapturedInput {
 public:
  // Reads `in` through its file descriptor; `in` itself must not have been read.
  explicit CapturedInput(std::FILE* in);
  ~CapturedInput();
  CapturedInput(const CapturedInput&) = delete;
  CapturedInput& operator=(const CapturedInput&) = delete;

  // The stream to read the request from.
  std::FILE* stream() const { return f_; }
  // What was read, up to and including the request's end line (ten '=') when
  // it came; what a read-ahead took beyond it is left out.
  std::string request_text() const;

 private:
  static long read(void* self, char* buf, std::size_t size);

  int fd_;
  std::FILE* f_ = nullptr;
  std::string text_;
};

}  // namespace vantor
