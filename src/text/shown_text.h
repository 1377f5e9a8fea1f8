// Text that came from a file, made fit to quote in a message line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantor {

// Characters of a file's text a message quotes at most.
inline constexpr std::size_t kShownTextLimit = 200;

// `text` as a message quotes it (the caller writes the quotes): at most
// `limit` characters of it, followed by "..." when there is more; control
// characters shown escaped (\t, \n, \r, others \x1b style, DEL \x7f), as are
// bytes that are not UTF-8 and the C1 controls U+0080..U+009F (each byte
// \xNN), so no message line ever carries a terminal's escape sequence or a
// line break of a file's making. Printable ASCII, a backslash among them, and
// other UTF-8 characters are kept as they are; a character, escaped or not,
// counts one.
std::string shown_text(std::string_view text, std::size_t limit = kShownTextLimit);

}  // namespace vantor
