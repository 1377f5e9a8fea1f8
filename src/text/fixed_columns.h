// Reading fixed-column fields and text files line by line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vantor {

// Columns a..b (1-based, inclusive) of a line; a short line reads as if
// padded with blanks, so the result may be shorter than the field.
std::string_view columns(std::string_view line, std::size_t a, std::size_t b);

// An integer field: blanks anywhere are ignored, an all-blank field is 0, and
// what remains must be an optional sign followed by digits. Returns false
// otherwise (and on overflow of 32 bits).
bool parse_int_field(std::string_view field, std::int32_t& out);

// A real field read the way a fixed-point input field of `decimals` decimals
// is read: blanks are ignored, an all-blank field is 0; a field without a
// decimal point takes its last `decimals` digits as decimals; an exponent
// (E, D, or a bare sign after the digits) may follow. Returns false when the
// field holds anything else.
bool parse_real_field(std::string_view field, int decimals, double& out);

// Read one line from a stream (without its newline). False at end of file.
bool read_line(std::FILE* f, std::string& line);

}  // namespace vantor
