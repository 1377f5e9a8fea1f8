// Tests of wrapping titles at blanks over a measuring callback.
#include "plot/title_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor::plot {
namespace {

// Every character one unit wide ("…" too, as one character).
double chars(std::string_view s) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the three-byte ellipsis
  // weighs one.
  double n = 0.0;
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) n += 1.0;
  return n;
}

const std::string kEll = "\xe2\x80\xa6";

TEST(TitleWrap, WrapsAtBlanksWithinTheWidth) {
  struct Case {
    const char* text;
    double width;
    int most;
    std::vector<std::string> want;
  };
  // Worked example: "one two three four five six" at width 9 gives "one two" (7) and then "three"
  // (5). "four five" would fit, but the third and last line must end in the ellipsis, and "four
  // five…" is 10 wide, so "four…" remains.
  const Case cases[] = {
      {"short title", 20, 3, {"short title"}},
      {"  padded title   ", 20, 3, {"padded title"}},
      {"", 20, 3, {}},
      {"     ", 20, 3, {}},
      {"MODERN CONTROL.   field: TS   mon: JAN", 20, 3, {"MODERN CONTROL.", "field: TS   mon: JAN"}},
      {"one two three four five six", 9, 3, {"one two", "three", "four" + kEll}},
      {"one two three four five six seven", 9, 2, {"one two", "three" + kEll}},
      {"present day climate", 100, 1, {"present day climate"}},
      {"present day climate with land", 14, 1, {"present day" + kEll}},
      {"abcdefghijklmnop qr", 6, 3, {"abcdef", "ghijkl", "mnop" + kEll}},
      {"a b", 0, 3, {}},
      {"a b", 5, 0, {}},
  };
  // A word longer than the width is split at the width, as "abcdef" shows. A width or a line count
  // of zero gives no lines.
  for (const Case& c : cases) {
    const std::vector<std::string> got = wrap_title(c.text, c.width, c.most, chars);
    EXPECT_EQ(got, c.want) << '"' << c.text << "\" in " << c.width;
  }
}

TEST(TitleWrap, EveryLineFitsAndNothingIsLostBeforeTheEllipsis) {
  const std::string text = "MODERN CONTROL RUN WITH PRESENT DAY ORBIT.   field: PRECIP   mon: ANN   lev: 1(1000)";
  // Sweeps every width from 4 to 90 and every line count from one to three. Each result must fit
  // both limits.
  for (double width = 4.0; width <= 90.0; width += 1.0) {
    for (int most = 1; most <= 3; ++most) {
      const std::vector<std::string> lines = wrap_title(text, width, most, chars);
      ASSERT_FALSE(lines.empty());
      ASSERT_LE(static_cast<int>(lines.size()), most);
      std::string joined;
      for (const std::string& l : lines) {
        EXPECT_LE(chars(l), width) << l;
        joined += joined.empty() ? l : " " + l;
      }
      // A result counts as cut when its joined lines end in the ellipsis.
      const bool cut = joined.size() >= kEll.size() && joined.compare(joined.size() - kEll.size(), kEll.size(), kEll) == 0;
      // Words come in order: the text without its blank runs starts with the lines without theirs.
      auto squeeze = [](std::string s) {
        std::string o;
        for (char ch : s)
          if (ch != ' ') o += ch;
        return o;
      };
      std::string body = cut ? joined.substr(0, joined.size() - kEll.size()) : joined;
      // Blanks are removed before comparing, since wrapping turns blank runs into line breaks. A
      // cut result must be a prefix of the text, and an uncut one must be all of it.
      if (cut) EXPECT_EQ(squeeze(text).rfind(squeeze(body), 0), 0u) << width << " " << most;
      else EXPECT_EQ(squeeze(body), squeeze(text)) << width << " " << most;
    }
  }
}

}  // namespace
}  // namespace vantor::plot
