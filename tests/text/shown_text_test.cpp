// Text of a file as a message quotes it: cut to its first characters, control
// characters and bytes that are no UTF-8 escaped.
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantor {
namespace {

TEST(ShownText, EscapesWhatATerminalWouldActOn) {
  struct Case {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"plain", "days since 1850-01-01", "days since 1850-01-01"},
      {"empty", "", ""},
      {"backslash and quotes kept", "a\\b \"c\" 'd'", "a\\b \"c\" 'd'"},
      {"tab, line feed, return", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07noleap", "\\x1b[2J\\x1b]0;title\\x07noleap"},
      {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"utf-8 kept", "\xc2\xb0" "C, \xe2\x80\x93, \xf0\x9f\x8c\x8d", "\xc2\xb0" "C, \xe2\x80\x93, \xf0\x9f\x8c\x8d"},
      {"c1 control (CSI)", "a\xc2\x9b" "31m", "a\\xc2\\x9b31m"},
      {"lone 8-bit CSI", "a\x9b" "31m", "a\\x9b31m"},
      {"cut sequence at the end", "K\xe2\x80", "K\\xe2\\x80"},
      {"overlong and surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.what;
}

TEST(ShownText, LongTextIsCutAndMarked) {
  const std::string megabyte(1 << 20, 'n');
  const std::string shown = shown_text(megabyte);
  EXPECT_EQ(shown, std::string(kShownTextLimit, 'n') + "...");
  // Exactly the limit is shown whole; characters count one each, escaped or not.
  EXPECT_EQ(shown_text(std::string(kShownTextLimit, 'x')), std::string(kShownTextLimit, 'x'));
  EXPECT_EQ(shown_text("\t\xc2\xb0" "abc", 3), "\\t\xc2\xb0" "a...");
  EXPECT_EQ(shown_text("abc", 0), "...");
}

}  // namespace
}  // namespace vantor
