// Reading a text input past its layout to its end.
#include "text/file_end.h"

namespace vantor {

bool blank_line(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::size_t first_nonblank_line(LineStream& in) {
  std::string_view line;
  while (in.next(line)) {
    if (!blank_line(line)) return in.line_number();
  }
  return 0;
}

}  // namespace vantor
