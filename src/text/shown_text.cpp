// Text that came from a file, made fit to quote in a message line.
#include "text/shown_text.h"

namespace vantor {

namespace {

// Each byte becomes four characters with lowercase hex digits: 0x1b becomes "\x1b".
void append_byte_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// The length of the well-formed UTF-8 character at the start of `s` (2..4),
// or 0 when it is not one; `cp` its code point.
std::size_t utf8_length(std::string_view s, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  char32_t min = 0;
  // A lead byte of C0, C1 or F5 and above is never accepted: the first two could only form
  // overlong encodings, and the last would give code points above U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short at the end of the text is not a character, so its bytes are escaped one
  // by one.
  if (s.size() < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  // min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. Surrogate halves are
  // rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string shown_text(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(text.size() < limit ? text.size() : limit);
  std::size_t shown = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // The limit is checked before counting the next character, so a text of exactly `limit`
    // characters gets no "...".
    if (shown == limit) {
      out += "...";
      break;
    }
    ++shown;
    const auto c = static_cast<unsigned char>(text[i]);
    // DEL (0x7F) fails this test and is escaped in the c < 0x80 branch.
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (c == '\r') {
      out += "\\r";
      ++i;
    } else if (c < 0x80) {
      append_byte_escape(out, c);
      ++i;
    } else {
      char32_t cp = 0;
      const std::size_t n = utf8_length(text.substr(i), cp);
      if (n == 0) {
        append_byte_escape(out, c);
        ++i;
      } else if (cp <= 0x9F) {
        for (std::size_t k = 0; k < n; ++k) append_byte_escape(out, static_cast<unsigned char>(text[i + k]));
        i += n;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
    }
  }
  return out;
}

}  // namespace vantor
