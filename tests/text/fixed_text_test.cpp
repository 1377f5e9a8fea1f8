// Width rules of blank-padded texts and the array helpers.
#include <gtest/gtest.h>

#include <string>

#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {
namespace {

TEST(Lenchr, CountsToLastNonBlank) {
  struct Case {
    std::string text;
    // Only spaces count as blank, and an all-blank or empty text counts as length 1. A tab or a
    // NUL is content: "  \t     " gives 3.
    int want;
  } cases[] = {
      {"        ", 1}, {"", 1}, {"ab  ", 2}, {"  \t     ", 3}, {std::string("a\0  ", 4), 2}, {"abcd", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(lenchr(c.text), c.want) << '[' << c.text << ']';
}

TEST(Case, UpperAndLowerTouchOnlyAsciiLetters) {
  // The byte \xe9 lies outside ASCII and must pass through both calls unchanged.
  std::string s = "aZ9-_\xe9q";
  upper(s);
  EXPECT_EQ(s, "AZ9-_\xe9Q");
  lower(s);
  EXPECT_EQ(s, "az9-_\xe9q");
}

TEST(Lstrip, MovesContentLeftThroughTheScratchText) {
  std::string s = "  ab  ";
  lstrip(s);
  EXPECT_EQ(s, "ab    ");
  std::string blank(5, ' ');
  lstrip(blank);
  EXPECT_EQ(blank, "     ");
  // Even with no leading blanks, lstrip keeps only the first 200 characters and blanks the
  // remaining 50.
  std::string wide(250, 'x');
  lstrip(wide);
  EXPECT_EQ(wide, std::string(200, 'x') + std::string(50, ' '));
}

// "ab     " has 5 blanks: 2 go to the left and 3 to the right.
TEST(Center, PutsTheOddBlankOnTheRight) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"ab     ", "  ab   "}, {"abc   ", " abc  "}, {"abcdef", "abcdef"}, {"    ", "    "}, {"   x", " x  "},
  };
  for (auto c : cases) {
    center(c.in);
    EXPECT_EQ(c.in, c.want);
  }
  // Beyond the 200-character scratch text the content is lost.
  std::string far(210, ' ');
  // Position 205 lies beyond the 200-character scratch text, so the 'z' is lost.
  far[205] = 'z';
  center(far);
  EXPECT_EQ(far, std::string(210, ' '));
}

TEST(FixedText, AssignPadsOrCutsAndCompareIgnoresTrailingBlanks) {
  FixedText<4> t = "abcdef";
  EXPECT_EQ(t.view(), "abcd");
  t = "x";
  EXPECT_EQ(t.view(), "x   ");
  EXPECT_TRUE(t == "x");
  EXPECT_TRUE(t == "x      ");
  EXPECT_FALSE(t == "x y");
  EXPECT_EQ(t.content(), "x");
  FixedText<8> b;
  EXPECT_TRUE(b.blank());
  // A blank text gives a single blank, which matches lenchr's length of 1.
  EXPECT_EQ(b.content(), " ");
  // Positions 5 to 7 count from 1 and include both ends, so "TS2_MAX" gives M, A and X.
  EXPECT_EQ(FixedText<8>("TS2_MAX").sub(5, 7), "MAX");
}

TEST(Arrays, ZeroAndScopy) {
  double a[3] = {1, 2, 3};
  zero(a, 0);
  EXPECT_EQ(a[0], 1.0);
  zero(a, 1);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[1], 2.0);
  double x[10], y[6] = {0, 0, 0, 0, 0, -1};
  for (int i = 0; i < 10; ++i) x[i] = i + 1;
  // With a source stride of 2, y[0] and y[4] get x[0] and x[8], and y[5] keeps its -1.
  scopy(10, x, 2, y, 1);
  EXPECT_EQ(y[0], 1.0);
  EXPECT_EQ(y[4], 9.0);
  EXPECT_EQ(y[5], -1.0);
  scopy(0, x, 1, y, 1);
  EXPECT_EQ(y[0], 1.0);
}

}  // namespace
}  // namespace vantor
