// Joining contour lines 3 to 11 and the world-map switch of line H6.
#include "panel/world_map_switch.h"

#include <gtest/gtest.h>

#include <string>

namespace vantor {
namespace {

// Builds a panel's contour lines from (line number, text) pairs, with numbers counted from 1;
// lines not named stay default-constructed.
std::array<Expr200, kContourLines> lines(std::initializer_list<std::pair<int, const char*>> set) {
  std::array<Expr200, kContourLines> c;
  for (auto [h, text] : set) c[static_cast<std::size_t>(h - 1)] = text;
  return c;
}

TEST(WorldMapSwitch, JoinsLinesAndAddsTheSwitch) {
  struct Case {
    const char* what;
    std::array<Expr200, kContourLines> contour;
    int irun;
    std::string expect;
  };
  // The switch is 100 plus the run's magnitude over ten rounded up, at least 1: run 12 gives 102,
  // 25 gives 103, ensemble -21 gives 103 and run 0 gives 101. A lower-case iworld anywhere in the
  // joined lines, even inside a word, suppresses it.
  const Case cases[] = {
      {"two lines, run 12", lines({{3, "a"}, {4, "b"}}), 12, "a  b  iworld=102"},
      {"lines 1 and 2 are not joined", lines({{1, "x"}, {2, "y"}, {5, "c d"}}), 1, "c d  iworld=101"},
      {"gaps between lines close up", lines({{3, "a"}, {7, "b"}, {11, "z"}}), 25, "a  b  z  iworld=103"},
      {"no lines: the switch at position 4", lines({}), 2, "   iworld=101"},
      {"run 0", lines({{3, "a"}}), 0, "a  iworld=101"},
      {"ensemble -20", lines({{3, "a"}}), -20, "a  iworld=102"},
      {"ensemble -21", lines({{3, "a"}}), -21, "a  iworld=103"},
      {"run 100", lines({{3, "a"}}), 100, "a  iworld=110"},
      {"iworld anywhere suppresses", lines({{3, "a"}, {9, "set iworld=0"}}), 12, "a  set iworld=0"},
      {"iworld at the very end", lines({{3, "xiworld"}}), 12, "xiworld"},
      {"upper case does not count", lines({{3, "IWORLD=5"}}), 1, "IWORLD=5  iworld=101"},
  };
  for (const auto& c : cases) {
    ContourLine1000 contmp;
    // Preset so the test shows that join_contours replaces the old content rather than appending
    // to it.
    contmp = "old text";
    join_contours(c.contour, c.irun, contmp);
    EXPECT_EQ(contmp.content(), c.expect) << c.what;
  }
}

TEST(WorldMapSwitch, LongLinesAreCutAtTheWidthOfTheJoinedLine) {
  std::array<Expr200, kContourLines> c;
  const std::string full(200, 'x');
  for (int h = 3; h <= kContourLines; ++h) c[static_cast<std::size_t>(h - 1)] = full;
  ContourLine1000 contmp;
  join_contours(c, 1, contmp);
  // Five lines of 200 with two-blank gaps pass 1000 characters: the fifth is cut, and there
  // is no room left for the switch.
  const std::string expect = full + "  " + full + "  " + full + "  " + full + "  " + std::string(192, 'x');
  // Four full lines with their two-blank gaps take 4 * 202 = 808 characters, leaving 192 of the
  // 1000 for the fifth.
  EXPECT_EQ(contmp.content(), expect);
}

}  // namespace
}  // namespace vantor
