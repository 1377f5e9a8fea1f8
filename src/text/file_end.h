// The end of a text input: past the lines its layout holds, a file may hold blank lines only.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/line_stream.h"

namespace vantor {

// A line of nothing but blanks and tabs (or nothing at all).
bool blank_line(std::string_view line);

// Reads `in` to its end. Returns the number of the first line that is not
// blank, or 0 when every line left is blank.
std::size_t first_nonblank_line(LineStream& in);

}  // namespace vantor
