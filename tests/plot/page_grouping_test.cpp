// Tests of grouping panel blocks into pages, vector panels included.
#include "plot/page_grouping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantor::plot {
namespace {

// A block as the grouping sees it: name, expression, npanel, second subtitle, title.
struct Blk {
  std::string name;
  int npanel;
  bool first;  // a first panel: blank second subtitle
  std::string period = "mon: JAN";
  std::string expr = "";  // empty: the name
};

// "S" for a block that starts a page, "V" for a vector part, "." otherwise.
std::string group(const std::vector<Blk>& blocks) {
  auto b = std::make_unique<PanelBlock>();
  PageGrouping g;
  std::string out;
  for (const Blk& x : blocks) {
    const std::string expr = x.expr.empty() ? x.name : x.expr;
    b->title = "RUN.   field: " + expr + "   " + x.period + "   lev: 1( 500)";
    b->subtitle2 = x.first ? "" : "dmean=   0.000  rmsdf=   0.000  corr=   1.000";
    b->npanel = x.npanel;
    b->nname = 1;
    b->fields[0].name = x.name;
    b->expr = expr;
    const bool starts = g.take(*b);
    out += starts ? "S" : (g.last_was_vector_part() ? "V" : ".");
  }
  return out;
}

TEST(PageGrouping, OnePanelPagesEachStartAPage) {
  EXPECT_EQ(group({{"TS", 1, true}, {"TS", 1, true, "mon: FEB"}, {"PRECIP", 1, true}}), "SSS");
}

TEST(PageGrouping, PanelsOfAPageFollowItsFirstPanel) {
  EXPECT_EQ(group({{"TS", 3, true}, {"TS", 3, false}, {"TS", 3, false}, {"TS", 3, true}, {"TS", 3, false},
                   {"TS", 3, false}}),
            "S..S..");
}

TEST(PageGrouping, AFullPageEndsEvenWithoutABlankSubtitle) {
  // Panel 1 of the second page wrote nothing (no names), so its page starts at panel 2.
  EXPECT_EQ(group({{"TS", 2, true}, {"TS", 2, false}, {"TS", 2, false}}), "S.S");
}

TEST(PageGrouping, AChangeOfPageSizeStartsAPage) {
  EXPECT_EQ(group({{"TS", 2, true}, {"TS", 3, false}, {"TS", 3, false}}), "SS.");
}

TEST(PageGrouping, VectorPartsJoinTheirPanel) {
  // A one-panel vector page per period: U then its V part.
  EXPECT_EQ(group({{"U", 1, true}, {"V", 1, true}, {"U", 1, true, "mon: FEB"}, {"V", 1, true, "mon: FEB"}}),
            "SVSV");
  // A page of two vector panels.
  EXPECT_EQ(group({{"U", 2, true}, {"V", 2, true}, {"U", 2, false}, {"V", 2, false}, {"U", 2, true}}), "SV.VS");
  // A vector panel among plain ones.
  EXPECT_EQ(group({{"TS", 3, true}, {"U", 3, false}, {"V", 3, false}, {"TS", 3, false}}), "S.V.");
}

TEST(PageGrouping, APlainVPanelIsNotAVectorPart) {
  // A different period in the title: the next page of a series, not a vector part.
  EXPECT_EQ(group({{"U", 1, true, "mon: DEC"}, {"V", 1, true, "mon: JAN"}}), "SS");
  // V after V is never a vector part.
  EXPECT_EQ(group({{"V", 1, true}, {"V", 1, true}}), "SS");
  // A second panel V on a page of two, after a first panel U: the blank
  // second subtitle of U and the statistics of V tell them apart.
  EXPECT_EQ(group({{"U", 2, true}, {"V", 2, false}}), "S.");
  // Only the expression V counts, not a V with another expression.
  EXPECT_EQ(group({{"U", 1, true}, {"V", 1, true, "mon: JAN", "V*2"}}), "SS");
}

TEST(PageGrouping, TitleWithoutField) {
  EXPECT_EQ(title_without_field("RUN.   field: TS-TSO   mon: JAN   lev: 1( 500)"), "RUN.      mon: JAN   lev: 1( 500)");
  EXPECT_EQ(title_without_field("diff : RUN.   field: V"), "diff : RUN.   ");
  EXPECT_EQ(title_without_field("no field here"), "no field here");
}

}  // namespace
}  // namespace vantor::plot
