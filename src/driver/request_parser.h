// Reading the request file block by block from a stream.
#pragma once

#include <cstdio>
#include <string>

#include "core/request.h"
#include "core/run_catalogue.h"

namespace vantor {

class RequestParser {
 public:
  // `in` is the request stream (standard input); `source` names it in messages.
  RequestParser(std::FILE* in, const RunCatalogue& cat, std::string source = "standard input");

  // Read the next block into `req` and write its listing line for block
  // number `ireq`. Returns false when there are no more blocks (end line or
  // end of file). Fatal on a syntax, conversion or end-of-file error.
  bool next(RequestBlock& req, int ireq);

 private:
  bool read(std::string& line);
  std::string must_read(const char* what);
  void panel_line(RequestBlock& req, int p, int* count);
  [[noreturn]] void conversion_error(const char* field, std::string_view text) const;

  std::FILE* in_;
  const RunCatalogue& cat_;
  std::string source_;
  std::size_t line_no_ = 0;
  bool ended_ = false;
  std::string line_;
  Expr200 CSKIP;
};

}  // namespace vantor
