// The request-file grammar: blocks, panel lines, contour lines, names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/request_parser.h"
#include "core/run_catalogue.h"
#include "text/fatal.h"

namespace vantor {
namespace {

// A panel line from its fields: count, run, periods, step, level, pole, names, expression.
std::string panel(int count, int run, int p1, int p2, int step, int level, int pole,
                  const std::string& n1 = "", const std::string& n2 = "", const std::string& n3 = "",
                  const std::string& expr = "") {
  // A leading blank and seven 3-wide fields fill columns 2 to 22, column 23 stays blank, and names
  // start at column 24. For example, count 2 and run 1 give "   2  1", and a value wider than
  // three characters would push every later column right.
  char buf[64];
  std::snprintf(buf, sizeof buf, " %3d%3d%3d%3d%3d%3d%3d ", count, run, p1, p2, step, level, pole);
  auto pad = [](std::string s) {
    s.resize(8, ' ');
    return s;
  };
  // Each name is padded or cut to 8 columns, so names occupy columns 24-31, 32-39 and 40-47, and
  // the expression starts at column 48. Trailing blanks are then trimmed.
  std::string line = buf + pad(n1) + pad(n2) + pad(n3) + expr;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The listing holds what the parser printed to standard output while reading.
struct Parsed {
  std::vector<RequestBlock> blocks;
  std::string listing;
};

// The default catalogue is built first and then replaced by a copy of the caller's, if one is
// given. Empty text is read from an empty temporary file instead.
Parsed parse(const std::string& text, const RunCatalogue* cat_in = nullptr) {
  RunCatalogue cat;
  init_catalogue(cat, SiteConfig{});
  if (cat_in) cat = *cat_in;
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (text.empty()) f = std::tmpfile();
  RequestParser parser(f, cat);
  Parsed out;
  // The capture is ended on both paths, so standard output is restored even when a Fatal escapes
  // to the caller.
  testing::internal::CaptureStdout();
  try {
    RequestBlock b;
    // Requests are numbered from 1. One block object is reused and copied into the vector for each
    // request until next returns false.
    for (int i = 1; parser.next(b, i); ++i) out.blocks.push_back(b);
  } catch (...) {
    out.listing = testing::internal::GetCapturedStdout();
    std::fclose(f);
    throw;
  }
  out.listing = testing::internal::GetCapturedStdout();
  std::fclose(f);
  return out;
}

TEST(RequestParser, SevenLineFileGivesOneBlockAndStopsAtTheEndLine) {
  // The comment line is skipped, the "*" ends the only contour section, and the line of equals
  // signs ends the file, so "not a block" is never read.
  const std::string text = "c a comment\n  pa\n" + panel(1, 1, 1, 12, 1, 1, 0, "TS") +
                           "\ncint=5\n*\n==========\nnot a block\n";
  const Parsed p = parse(text);
  ASSERT_EQ(p.blocks.size(), 1u);
  const RequestBlock& b = p.blocks[0];
  EXPECT_EQ(b.NPANEL, 1);
  EXPECT_EQ(b.NLINE, 1);
  EXPECT_EQ(b.IDIFF, 0);
  EXPECT_EQ(b.IFILA[0], 1);
  EXPECT_EQ(b.IPER1[0], 1);
  EXPECT_EQ(b.IPER2[0], 12);
  EXPECT_EQ(b.IPER3[0], 1);
  EXPECT_EQ(b.LEVEL[0], 1);
  EXPECT_TRUE(b.CNAME[0][0] == "TS");
  EXPECT_EQ(b.NNAME[0], 1);
  EXPECT_TRUE(b.CEXPR[0] == "TS");
  EXPECT_TRUE(b.CONTOUR[0][0] == "cint=5");
  for (int h = 1; h < 11; ++h) EXPECT_TRUE(b.CONTOUR[0][h].blank());
  // The listing names the request number and the panel's field.
  EXPECT_EQ(p.listing, "\nProcessing request   1   field: TS\n");
}

TEST(RequestParser, FilesWithoutBlocks) {
  // Comment and blank lines alone give no block, and an end line stops reading even before any
  // header.
  for (const std::string text : {"", "c only\n\n   \nC another\n", "==========\n  pa\n"}) {
    EXPECT_TRUE(parse(text).blocks.empty()) << text;
  }
}

TEST(RequestParser, HeaderMustBeTwoBlanksAndPaInOneCase) {
  const std::string rest = panel(0, 1, 1, 1, 1, 0, 0) + "\n";
  EXPECT_EQ(parse("  PA\n" + rest).blocks.size(), 1u);
  EXPECT_EQ(parse("  pa and more\n" + rest).blocks.size(), 1u);
  for (const std::string head : {" pa", "pa", "  Pa", "x"}) {
    try {
      parse(head + "\n" + rest);
      ADD_FAILURE() << "accepted " << head;
    } catch (const Fatal& f) {
      // The second line of the Fatal quotes the header after one blank, padded with blanks to 201
      // characters.
      ASSERT_EQ(f.lines.size(), 2u);
      EXPECT_EQ(f.lines[0], " *** Syntax error at start of request block:");
      std::string want = " " + head;
      want.resize(201, ' ');
      EXPECT_EQ(f.lines[1], want);
    }
  }
}

TEST(RequestParser, FixedColumnsOfAPanelLine) {
  // Count 2, run 1, periods 1..12 step 1, level 0, pole 0, name TS in 24-25.
  const std::string line = "   2  1  1 12  1  0  0 TS";
  // The count on the first panel line sets NPANEL. The two stars end the two panels' contour
  // sections.
  const Parsed p = parse("  pa\n" + line + "\n" + panel(0, 2, 1, 1, 1, 0, 0, "PS") + "\n*\n*\n");
  ASSERT_EQ(p.blocks.size(), 1u);
  const RequestBlock& b = p.blocks[0];
  EXPECT_EQ(b.NPANEL, 2);
  EXPECT_EQ(b.IFILA[0], 1);
  EXPECT_EQ(b.LEVEL[0], 0);
  EXPECT_TRUE(b.CNAME[0][0] == "TS");
  EXPECT_EQ(b.NNAME[0], 1);
  EXPECT_TRUE(b.CEXPR[0] == "TS");
  EXPECT_TRUE(b.CNAME[1][0] == "PS");
  // Shifted one column left: the T falls into the ignored column 23.
  const Parsed q = parse("  pa\n" + line.substr(1) + "\n" + panel(0, 2, 1, 1, 1, 0, 0, "PS") + "\n*\n*\n");
  // Only the S of the shifted name reaches the name columns.
  EXPECT_TRUE(q.blocks[0].CNAME[0][0] == "S");
}

TEST(RequestParser, DifferenceBlockReadsTwoLinesAndOneContourSet) {
  // A count of -1 asks for a difference: one panel, two panel lines, and a single contour section
  // ("a", then "*"). A block whose count is 0 needs no contour lines before the end of input.
  const Parsed p = parse("  pa\n" + panel(-1, 12, 1, 1, 1, 1, 0, "TS") + "\n" +
                         panel(0, 2, 1, 1, 1, 1, 0, "TS") + "\na\n*\n  pa\n" + panel(0, 1, 1, 1, 1, 0, 0) + "\n");
  ASSERT_EQ(p.blocks.size(), 2u);
  EXPECT_EQ(p.blocks[0].NPANEL, 1);
  EXPECT_EQ(p.blocks[0].NLINE, 2);
  EXPECT_EQ(p.blocks[0].IDIFF, 1);
  EXPECT_EQ(p.blocks[0].IFILA[1], 2);
  EXPECT_EQ(p.blocks[1].NPANEL, 0);
}

TEST(RequestParser, ContourSectionsStarsCopyModeAndElevenLines) {
  // Panel 1: a, b, "*"; panel 2: "c" copies panel 1 into panels 2 and 3.
  std::string text = "  pa\n";
  for (int p = 0; p < 3; ++p) text += panel(3, 1, 1, 1, 1, 0, 0, "TS") + "\n";
  // Leading blanks of a contour line are dropped, so "  b" is stored as "b".
  text += "a\n  b\n*\nc\n";
  Parsed p = parse(text);
  ASSERT_EQ(p.blocks.size(), 1u);
  const auto& C = p.blocks[0].CONTOUR;
  EXPECT_TRUE(C[0][0] == "a");
  EXPECT_TRUE(C[0][1] == "b");
  for (int q = 1; q < 3; ++q) {
    for (int h = 0; h < 11; ++h) EXPECT_TRUE(C[q][h] == C[0][h].view()) << q << " " << h;
  }
  // Eleven lines without "*": the twelfth is panel 2's first line.
  text = "  pa\n" + panel(2, 1, 1, 1, 1, 0, 0, "TS") + "\n" + panel(0, 1, 1, 1, 1, 0, 0, "PS") + "\n";
  // A section holds eleven lines, so l12 starts panel 2's section, which the "*" then closes.
  for (int h = 1; h <= 12; ++h) text += "l" + std::to_string(h) + "\n";
  text += "*\n";
  p = parse(text);
  ASSERT_EQ(p.blocks.size(), 1u);
  EXPECT_TRUE(p.blocks[0].CONTOUR[0][10] == "l11");
  EXPECT_TRUE(p.blocks[0].CONTOUR[1][0] == "l12");
  EXPECT_TRUE(p.blocks[0].CONTOUR[1][1].blank());
  // Copy mode in the first panel copies blank lines; a blank line is copy mode too.
  p = parse("  pa\n" + panel(1, 1, 1, 1, 1, 0, 0, "TS") + "\n\n");
  for (int h = 0; h < 11; ++h) EXPECT_TRUE(p.blocks[0].CONTOUR[0][h].blank());
}

TEST(RequestParser, VectorNamesCaseAndExpressions) {
  // Names are upper-cased. " uvec" leaves column 24 blank yet is read as the vector U with its
  // partner V. A name of "vec" leaves the scalar name blank but still sets IFVEC and counts two
  // names. The expression loses its leading blanks.
  const Parsed p = parse("  pa\n" + panel(3, 1, 1, 1, 1, 0, 0, " uvec") + "\n" +
                         panel(0, 1, 1, 1, 1, 0, 0, "vec", "ts") + "\n" +
                         panel(0, 1, 1, 1, 1, 0, 0, "ts", "", "", "  ts - tso") + "\n*\n*\n*\n");
  const RequestBlock& b = p.blocks[0];
  EXPECT_TRUE(b.CNAME[0][0] == "U");
  EXPECT_EQ(b.IFVEC[0], 1);
  EXPECT_TRUE(b.CEXPR[0] == "U");
  EXPECT_TRUE(b.CNAME[1][0].blank());
  EXPECT_EQ(b.IFVEC[1], 1);
  EXPECT_EQ(b.NNAME[1], 2);
  EXPECT_EQ(b.IFVEC[2], 0);
  EXPECT_TRUE(b.CEXPR[2] == "TS - TSO");
  EXPECT_TRUE(b.CNAMEV[0][0] == "V");
  EXPECT_TRUE(b.CEXPRV[9] == "V");
}

TEST(RequestParser, EnsembleCodesUseTheCatalogue) {
  RunCatalogue cat;
  init_catalogue(cat, SiteConfig{});
  cat.slot(25) = "/x/run25";
  build_ifilin(cat);
  std::string text = "  pa\n";
  // Runs -10, -20, -30 and -40 take the catalogue's ensemble codes IFILIN[0] to IFILIN[3], which
  // gives -25 for the third once slot 25 is set. -99 gives 0, and -15, 7 and -5 pass through
  // unchanged.
  const int runs[] = {-10, -20, -30, -40, -99, -15, 7, -5};
  for (int r : runs) text += panel(8, r, 1, 1, 1, 0, 0, "TS") + "\n";
  text += "*\n*\n*\n*\n*\n*\n*\n*\n";
  const Parsed p = parse(text, &cat);
  const int want[] = {-2, -12, -25, 0, 0, -15, 7, -5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.blocks[0].IFILA[i], want[i]) << runs[i];
}

TEST(RequestParser, FatalInputErrors) {
  struct Case {
    std::string text;
    std::string needle;
  } cases[] = {
      {"  pa\n", "end of file on standard input"},
      {"  pa\n" + panel(1, 1, 1, 1, 1, 0, 0, "TS") + "\n", "end of file on standard input"},
      {"  pa\n" + panel(2, 1, 1, 1, 1, 0, 0, "TS") + "\n", "end of file on standard input"},
      {"  pa\n   1 x1  1  1  1  0  0 TS\n*\n", "run field ' x1'"},
      {"  pa\n   1  1  1  1  1 1.  0 TS\n*\n", "level field ' 1.'"},
      {"  pa\n" + panel(11, 1, 1, 1, 1, 0, 0, "TS") + "\n", "exceeds the limit of 10"},
      {"  pa\n" + panel(1, 1, 1, 1, 0, 0, 0, "TS") + "\n*\n", "period step"},
      {"  pa\n   1  1  1 12      0  0 TS\n*\n", "period step"},
  };
  // Each case must throw a Fatal whose message contains its needle: too few panel or contour
  // lines, non-integer fields, more than 10 panels, or a period step that is zero or blank.
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Fatal& f) {
      EXPECT_NE(f.joined().find(c.needle), std::string::npos) << f.joined();
    }
  }
}

}  // namespace
}  // namespace vantor
