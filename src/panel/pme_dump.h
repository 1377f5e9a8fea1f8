// The dump of every field named PME to fort.111 in the working directory.
#pragma once

#include <string>

#include "text/text_file.h"

namespace vantor {

inline constexpr const char* kPmeDumpFile = "fort.111";

class PmeDump {
 public:
  // Writes arr(1..npts), eight values per line in the 15-column zero-led
  // exponent form with 8 digits. The file is created by the first dump of a
  // run and stays open, so later dumps follow the earlier ones.
  void write(const double* arr, int npts);
  void close() { file_.close(); }

 private:
  TextFile file_;
  std::string line_;
};

}  // namespace vantor
