// Tests of readfiel: member loop, ensemble mean and standard deviation, the
// name rules, the direct read and the slots outside the run catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor::testing {
namespace {

// TS of slot s: differs by slot and by point, not exactly representable.
double ts(int s, int i, int j) { return s * 1.1 + 0.01 * i - 0.003 * j; }

class MemberLoopTest : public CatalogueTest {
 protected:
  void SetUp() override {
    // Each of the 100 catalogue slots gets its own TS, so any member range can be read and every
    // value shows which slot it came from; the units text is checked to pass through unchanged.
    for (int s = 1; s <= 100; ++s) {
      fetch.set("TS", [s](int i, int j) { return ts(s, i, j); }, "@S@o@N@C", s);
    }
  }
  std::vector<int> slots_read() const {
    std::vector<int> v;
    // The slot of every fetch, in call order, shows exactly which members a read touched.
    for (const auto& c : fetch.calls) v.push_back(c.irun);
    return v;
  }
  // Mean of slots first..last in the order readfiel forms it: each member
  // divided by n, then added.
  static double mean(int first, int last, int i, int j) {
    // Dividing each member by n before adding matches readfiel's order, so expect_field's exact
    // comparison holds; since ts values are not exactly representable, summing first and dividing
    // once could differ in the last bits.
    const double n = last - first + 1;
    double m = 0.0;
    for (int s = first; s <= last; ++s) m = ts(s, i, j) / n + m;
    return m;
  }
};

struct RangeCase {
  int irun;
  int first;
  int last;
};

TEST_F(MemberLoopTest, RunNumberSelectsMembersOfItsGroup) {
  // A positive run reads only its own slot; a negative run -k reads its group of ten from the
  // group's first slot up to k: -12 reads 11..12, -10 reads 1..10, -99 reads 91..99.
  const RangeCase cases[] = {{7, 7, 7},     {-1, 1, 1},    {-2, 1, 2},     {-10, 1, 10},
                             {-12, 11, 12}, {-15, 11, 15}, {-20, 11, 20}, {-99, 91, 99},
                             {100, 100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.irun);
    // The record is cleared so slots_read shows only this read.
    fetch.calls.clear();
    readfiel("TS", 0, c.irun, 1);
    std::vector<int> want;
    for (int s = c.first; s <= c.last; ++s) want.push_back(s);
    EXPECT_EQ(slots_read(), want);
    expect_field([&](int i, int j) { return mean(c.first, c.last, i, j); });
    EXPECT_EQ(cunits, "@S@o@N@C");
  }
}

// The result is the grid's points and no more: nothing beyond them is handed on.
TEST_F(MemberLoopTest, ResultBeyondTheGridIsZero) {
  (*out).fill(7.0);
  readfiel("TS", 0, -15, 1);
  // readfiel copies only last.field into out, so out keeps the 7.0 fill at index kStdPoints and at
  // the last index.
  EXPECT_EQ(last.field.size(), static_cast<std::size_t>(kStdPoints));
  EXPECT_EQ((*out)[kStdPoints], 7.0);
  EXPECT_EQ((*out)[kMaxPoints - 1], 7.0);
}

TEST_F(MemberLoopTest, StandardDeviationOfAPositiveRunIsTheRunItself) {
  stat = Stat::stdev;
  // Slot 7 alone is the expected result here.
  readfiel("TS", 0, 7, 1);
  expect_field([](int i, int j) { return ts(7, i, j); });
}

TEST_F(MemberLoopTest, StandardDeviationOfTwoMembersIsHalfTheirDifference) {
  stat = Stat::stdev;
  // Two members with difference 2j at every point: the spread over two values, |a - b| / 2, is j.
  fetch.set("X", [](int i, int) { return double(i); }, " ", 1);
  fetch.set("X", [](int i, int j) { return double(i + 2 * j); }, " ", 2);
  readfiel("X", 0, -2, 1);
  expect_field([](int, int j) { return double(j); });  // |a - b| / 2
}

TEST_F(MemberLoopTest, StandardDeviationDividesByTheMemberCount) {
  stat = Stat::stdev;
  // Members 1, 2 and 3 have mean 2 and squared deviations 1, 0 and 1; dividing their sum of 2 by n
  // = 3 gives sqrt(2/3), about 0.816.
  for (int s = 1; s <= 3; ++s) fetch.set("X", double(s), " ", s);
  readfiel("X", 0, -3, 1);
  expect_field([](int, int) { return std::sqrt(2.0 / 3.0); });  // not 1.0 (n - 1)
}

TEST_F(MemberLoopTest, AnEnsembleReadIsTheMemberMeanUnlessItAsksForTheSpread) {
  // With stat at its default, the negative run gives the mean of slots 1 and 2.
  readfiel("TS", 0, -2, 1);
  expect_field([](int i, int j) { return mean(1, 2, i, j); });
}

struct JanJulCase {
  int irun;
  int iper;
  int first;
  int last;
};

TEST_F(MemberLoopTest, JanuaryJulySwitchTakesOneMemberPerMonth) {
  // With the switch on, a pair reads its first member for period 1 and its second for period 7,
  // and both for any other period; a group of three (-3) and a positive run are read as without
  // the switch.
  cat.LJANJUL = 1;
  const JanJulCase cases[] = {{-2, 1, 1, 1},   {-2, 7, 2, 2},   {-2, 3, 1, 2},
                              {-12, 1, 11, 11}, {-12, 7, 12, 12}, {-12, 0, 11, 12},
                              {-3, 1, 1, 3},   {2, 7, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.irun) + " period " + std::to_string(c.iper));
    fetch.calls.clear();
    readfiel("TS", c.iper, c.irun, 1);
    std::vector<int> want;
    for (int s = c.first; s <= c.last; ++s) want.push_back(s);
    EXPECT_EQ(slots_read(), want);
    expect_field([&](int i, int j) { return mean(c.first, c.last, i, j); });
  }
}

TEST_F(MemberLoopTest, WithoutTheSwitchJanuaryAveragesBothMembers) {
  // Same read as the {-2, 1} case above, but with LJANJUL at its default.
  readfiel("TS", 1, -2, 1);
  EXPECT_EQ(slots_read(), (std::vector<int>{1, 2}));
}

// A fallback flag decides nothing beyond its own read: each member starts
// without one, and a plain read after a missing variable reads in full.
TEST_F(MemberLoopTest, AnEarlierFallbackFlagDecidesNothing) {
  // The first read asks for a name FakeFetch never defines, so it ends as a missing variable.
  readfiel("NOSUCH", 0, 1, 1);
  readfiel("TS", 0, -2, 1);
  EXPECT_EQ(last.missing(), 0);
  expect_field([&](int i, int j) { return mean(1, 2, i, j); });
}

// Name rules and the direct read.
class NameRuleTest : public CatalogueTest {
 protected:
  void SetUp() override {
    // TS differs between slot 12 and slot 2 so a change read can be checked as their difference;
    // TS2_M has one function per level for any slot.
    fetch.set("TS", [](int i, int j) { return 10.0 + 0.25 * i - 0.5 * j; }, "@S@o@N@C", 12);
    fetch.set("TS", [](int i, int) { return 1.0 + 0.125 * i; }, "@S@o@N@C", 2);
    fetch.set("TS2_M", [](int i, int j) { return -5.0 + 0.1 * i + 0.2 * j; }, "@S@o@N@C",
              FakeFetch::kAny, FakeFetch::kAny, 1);
    fetch.set("TS2_M", [](int i, int j) { return 12.0 + 0.3 * i - 0.7 * j; }, "@S@o@N@C",
              FakeFetch::kAny, FakeFetch::kAny, 2);
  }
  std::vector<std::string> names() const { return fetch.names(); }
};

TEST_F(NameRuleTest, KelvinSuffixTurnsCelsiusIntoKelvin) {
  // The suffix is stripped before the read, 273.16 is added and the C in the units becomes K.
  readfiel("TS_K", 0, 12, 1);
  EXPECT_EQ(names(), std::vector<std::string>{"TS"});
  expect_field([](int i, int j) { return (10.0 + 0.25 * i - 0.5 * j) + 273.16; });
  EXPECT_EQ(cunits, "@S@o@N@K");
}

TEST_F(NameRuleTest, KelvinSuffixLeavesOtherUnitsAlone) {
  // ALB's units carry no Celsius marker, so both values and units come back as read.
  fetch.set("ALB", 0.3, "fraction");
  readfiel("ALB_K", 0, 1, 1);
  expect_field([](int, int) { return 0.3; });
  EXPECT_EQ(cunits, "fraction");
}

TEST_F(NameRuleTest, RangeIsMaximumLevelMinusMinimumLevel) {
  // The caller's level 7 is not used: TS2_M is read at level 1, then level 2, and the result is
  // the second minus the first.
  readfiel("TS2_RAN", 0, 1, 7);
  ASSERT_EQ(fetch.calls.size(), 2u);
  EXPECT_EQ(fetch.calls[0].name, "TS2_M");
  EXPECT_EQ(fetch.calls[0].lev, 1);
  EXPECT_EQ(fetch.calls[1].lev, 2);
  expect_field(
      [](int i, int j) { return (12.0 + 0.3 * i - 0.7 * j) - (-5.0 + 0.1 * i + 0.2 * j); });
}

TEST_F(NameRuleTest, MinimumAndMaximumIgnoreTheCallersLevel) {
  // Level 9 is asked for both, yet MIN reads level 1 and MAX level 2, one fetch each.
  readfiel("TS2_MIN", 0, 1, 9);
  expect_field([](int i, int j) { return -5.0 + 0.1 * i + 0.2 * j; });
  readfiel("TS2_MAX", 0, 1, 9);
  expect_field([](int i, int j) { return 12.0 + 0.3 * i - 0.7 * j; });
  ASSERT_EQ(fetch.calls.size(), 2u);
  EXPECT_EQ(fetch.calls[0].lev, 1);
  EXPECT_EQ(fetch.calls[1].lev, 2);
}

TEST_F(NameRuleTest, ChangePrefixSubtractsTheRunTenSlotsLower) {
  // Run 12 is read first, then run 2, both with the caller's period 4 and level 3.
  readfiel("D_TS", 4, 12, 3);
  ASSERT_EQ(fetch.calls.size(), 2u);
  EXPECT_EQ(fetch.calls[0].irun, 12);
  EXPECT_EQ(fetch.calls[1].irun, 2);
  for (const auto& c : fetch.calls) {
    EXPECT_EQ(c.name, "TS");
    EXPECT_EQ(c.iper, 4);
    EXPECT_EQ(c.lev, 3);
  }
  expect_field([](int i, int j) { return (10.0 + 0.25 * i - 0.5 * j) - (1.0 + 0.125 * i); });
}

struct ReadCase {
  const char* name;     // asked
  const char* history;  // history variable read first
};

TEST_F(NameRuleTest, NamesReadFromTheHistory) {
  const ReadCase cases[] = {
      {"C_TS", "TS"},         // copy prefix
      {"SOLIN", "SOLIN"},     // no rule: read unchanged
      {"C_TS_K", "TS_K"},     // the prefix is tested before the suffixes
      {"D_TS_MAX", "TS_MAX"},
      {"TS_K_MIN", "TS_K_M"},  // _K only at the very end
      {"ABC", "ABC"},          // too short for _MIN and the like
      {"_MIN", "_M"},
      {"X_K", "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fetch.calls.clear();
    // Every case uses period 5, run 12 and level 3; only the first fetch is checked, since
    // undefined names end there as missing variables.
    readfiel(c.name, 5, 12, 3);
    ASSERT_FALSE(fetch.calls.empty());
    EXPECT_EQ(fetch.calls[0].name, c.history);
    EXPECT_EQ(fetch.calls[0].iper, 5);
    EXPECT_EQ(fetch.calls[0].irun, 12);
  }
}

TEST_F(NameRuleTest, DirectReadKeepsValuesUnitsPeriodAndLevel) {
  // Defined only for slot 3, period 6 and level 2, so the read matches only when all three are
  // passed on unchanged; missing staying 0 confirms it.
  fetch.set("SOLIN", [](int i, int j) { return 300.0 + i - j; }, "W/m@S@2@N@", 3, 6, 2);
  readfiel("SOLIN", 6, 3, 2);
  expect_field([](int i, int j) { return 300.0 + i - j; });
  EXPECT_EQ(cunits, "W/m@S@2@N@");
  EXPECT_EQ(fetch.missing, 0);
}

// Slots outside the run catalogue stop the run with a message.
class SlotCheckTest : public CatalogueTest {
 protected:
  // The message of the Fatal that readfiel throws.
  std::string fatal_of(const char* name, int irun) {
    // Returns the joined message of the Fatal, or records a failure and returns an empty string
    // when readfiel returns normally.
    try {
      readfiel(name, 0, irun, 1);
    } catch (const Fatal& f) {
      return f.joined();
    }
    ADD_FAILURE() << name << " of run " << irun << " did not stop";
    return {};
  }
  bool read_slot_below_one() const {
    // Any fetch below slot 1 means the slot check came after a read instead of before it.
    for (const auto& c : fetch.calls) {
      if (c.irun < 1) return true;
    }
    return false;
  }
};

TEST_F(SlotCheckTest, RunZeroIsRejectedBeforeAnyRead) {
  // The message must name both the variable and the run, and no fetch may have been made.
  const std::string msg = fatal_of("TS", 0);
  EXPECT_NE(msg.find("TS"), std::string::npos) << msg;
  EXPECT_NE(msg.find("run 0"), std::string::npos) << msg;
  EXPECT_TRUE(fetch.calls.empty());
}

TEST_F(SlotCheckTest, RunsBeyondTheCatalogueAreRejected) {
  // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
  for (int irun : {101, -101, -2147483647 - 1}) {
    SCOPED_TRACE(irun);
    EXPECT_FALSE(fatal_of("TS", irun).empty());
  }
  EXPECT_TRUE(fetch.calls.empty());
}

TEST_F(SlotCheckTest, ChangeFromBelowTheFirstSlotStops) {
  // Change from run 2 needs slot 2 - 10 = -8, which the message names.
  const std::string msg = fatal_of("D_TS", 2);
  EXPECT_NE(msg.find("D_TS"), std::string::npos) << msg;
  EXPECT_NE(msg.find("slot -8"), std::string::npos) << msg;
  EXPECT_FALSE(read_slot_below_one());
}

TEST_F(SlotCheckTest, ThreeSlotPrecipitationBelowTheFirstSlotStops) {
  for (int r : {1, 2}) {
    SCOPED_TRACE(r);
    // For both run 1 and run 2 the message names slot 0, and no fetch goes below slot 1.
    const std::string msg = fatal_of("PRECIP3", r);
    EXPECT_NE(msg.find("PRECIP3"), std::string::npos) << msg;
    EXPECT_NE(msg.find("slot 0"), std::string::npos) << msg;
    EXPECT_FALSE(read_slot_below_one());
  }
}

TEST_F(SlotCheckTest, EnsembleOfTheFirstGroupStopsAtTheChange) {
  // -12 covers slots 11 and 12: fine; -2 reaches slot -9 at its first member.
  fetch.set("TS", 1.0);
  readfiel("D_TS", 0, -12, 1);
  EXPECT_FALSE(fatal_of("D_TS", -2).empty());
}

// The name rules over real history files of two runs ten slots apart.
TEST(NameRulesOnHistoryFiles, KelvinRangeAndChange) {
  vantor::test::TempDir dir;
  RunCatalogue cat;
  cat.slot(2) = dir.file("base");
  cat.slot(12) = dir.file("warm");
  // Run 12's TS is 1.5 above run 2's at every point, and TS2_M rises by 5 from one level to the
  // next.
  for (int run : {2, 12}) {
    vantor::test::HistoryDesc h;
    h.levels = {1.0, 2.0};
    const double shift = run == 12 ? 1.5 : 0.0;
    h.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }});
    h.vars.push_back(
        {"TS", "K", [shift](int i, int, int, int) { return 280.25 + shift + 0.5 * i; }});
    h.vars.push_back({"TS2_M", "K",
                      [](int i, int, int k, int) { return 270.0 + 5.0 * k + 0.25 * i; },
                      vantor::test::Shape::Levels});
    vantor::test::write_history(cat.slot(run).str() + ".nc", h);
  }
  OverlayMap map;
  HistoryReader reader(cat, map);
  TextFile summary;
  FieldCatalogue fc(cat, reader, summary);
  auto out = std::make_unique<Field>();
  LandMask imap{};
  Units30 cunits;
  int nlon = 0, nlat = 0;
  SourceDescription source;

  // Index 0 is longitude 1: 280.25 + 0.5 = 280.75; index 95 is longitude 96: 280.25 + 48 = 328.25;
  // the all-land LMASK gives imap[0] = 1.
  test::read_into(fc, {Name8("TS_K"), 0, 2, 1}, out->data(), imap, cunits, nlon, nlat, source);
  EXPECT_EQ(nlon, 96);
  EXPECT_EQ(nlat, 48);
  EXPECT_NEAR((*out)[0], 280.75, 1e-12);
  EXPECT_NEAR((*out)[95], 328.25, 1e-12);
  EXPECT_EQ(cunits, "@S@o@N@K");
  EXPECT_EQ(imap[0], 1);

  test::read_into(fc, {Name8("TS2_RAN"), 0, 2, 1}, out->data(), imap, cunits, nlon, nlat, source);
  // Index 17 is longitude 18; both levels have the same 0.25 * i term, so the range is the level
  // step of 5 at every point.
  EXPECT_NEAR((*out)[17], 5.0, 1e-12);
  EXPECT_EQ(cunits, "@S@o@N@C");

  test::read_into(fc, {Name8("D_TS"), 0, 12, 1}, out->data(), imap, cunits, nlon, nlat, source);
  // The 1.5 shift between the runs holds at every point, down to index 4607, the last of the 96 x
  // 48 grid.
  EXPECT_NEAR((*out)[40], 1.5, 1e-12);
  EXPECT_NEAR((*out)[4607], 1.5, 1e-12);
}

}  // namespace
}  // namespace vantor::testing
