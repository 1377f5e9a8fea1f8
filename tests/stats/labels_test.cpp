// Tests of the period, ensemble-multiplier and file labels.
#include "stats/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor {
namespace {

// Label `text` padded to 20 characters, as the panel processor keeps them.
std::string w20(const std::string& text) { return text + std::string(20 - text.size(), ' '); }

class Labels : public ::testing::Test {
 protected:
  Labels() {
    cat.slot(1) = "/runs/modern/hist";
    cat.slot(3) = "/runs/clouds/isccp_sim";
    cat.slot(4) = "/runs/extremes/TS2MAX";
    cat.slot(5) = "/runs/obs/histobsa";
    cat.slot(6) = "/runs/glacial/tpglac";
    source.set_calendar_months();  // samples ending at day 31, 59, .., 365
  }
  std::string per(int iper, int irun, int width = 20) { return setper(iper, irun, cat, source, width); }
  // The source keeps its first n samples (n above 12: the rest end at day 0).
  void samples(int n) {
    source.sample_begin.resize(static_cast<std::size_t>(n));
    source.sample_end.resize(static_cast<std::size_t>(n));
  }

  RunCatalogue cat;  // LMONTHS on, the other switches off
  SourceDescription source;
};

TEST_F(Labels, DefaultSwitchesNameMonthsAndTheYear) {
  const std::vector<std::pair<int, std::string>> cases = {
      {3, "mon: MAR"}, {0, "mon: ANNUAL"}, {13, "mon: ANNUAL"}, {-2, "mon: JAN"}, {12, "mon: DEC"}, {1, "mon: JAN"}};
  for (const auto& [iper, label] : cases) {
    EXPECT_EQ(per(iper, 1), w20(label)) << iper;
    EXPECT_EQ(per(iper, -1), w20(label)) << "ensemble run " << iper;
  }
}

TEST_F(Labels, SpecialRunPathsOverrideThePeriod) {
  struct Case {
    int irun, iper;
    const char* label;
  };
  cat.LMONTHS = 0;  // the special paths ignore the switches
  cat.LSEAS3 = 1;
  const std::vector<Case> cases = {
      {3, 0, "mon: ANNUAL"}, {3, 1, "mon: JAN"},    {3, 7, "mon: JUL"},    {3, 12, "mon: JUL"},
      {3, -4, "mon: JUL"},   {4, 0, "mon: ANNUAL"}, {4, 5, "mon: ANNUAL"}, {-6, 7, "mon: ANNUAL"},
  };
  for (const Case& c : cases) EXPECT_EQ(per(c.iper, c.irun), w20(c.label)) << c.irun << " " << c.iper;
}

TEST_F(Labels, OnlyAnExactCaseAndTheFirst80CharactersMatch) {
  cat.slot(7) = "/runs/Isccp_Sim";  // mixed case is an ordinary path
  EXPECT_EQ(per(5, 7), w20("mon: MAY"));
  // The name ends at character 80: it matches, whatever follows.
  cat.slot(8) = std::string(71, 'a') + "isccp_sim" + "/more";
  EXPECT_EQ(per(5, 8), w20("mon: JUL"));
  // The name ends at character 85: beyond what is judged.
  cat.slot(9) = std::string(76, 'a') + "isccp_sim";
  EXPECT_EQ(per(5, 9), w20("mon: MAY"));
  // A path shorter than the name never matches.
  cat.slot(10) = "sim";
  EXPECT_EQ(per(5, 10), w20("mon: MAY"));
}

TEST_F(Labels, ObservedHistoryHasTwelveMonthsWhateverItsSamples) {
  samples(1);
  EXPECT_EQ(per(5, 5), w20("mon: MAY"));
  EXPECT_EQ(per(5, 1), w20("mon: ANNUAL"));  // one sample: period 5 is the whole record
  EXPECT_EQ(per(13, 5), w20("mon: ANNUAL"));
}

TEST_F(Labels, DaysWhenMonthsAreOff) {
  cat.LMONTHS = 0;
  EXPECT_EQ(per(0, 1), w20("day: ANNUAL"));
  EXPECT_EQ(per(13, 1), w20("day: ANNUAL"));
  EXPECT_EQ(per(1, 1), w20("day:  31.0"));
  EXPECT_EQ(per(2, 1), w20("day:  59.0"));
  EXPECT_EQ(per(-3, 1), w20("day:  31.0"));
  // The day comes from the file's samples even for an observed history.
  samples(2);
  EXPECT_EQ(per(7, 5), w20("day:  59.0"));
  source.sample_end[1] = 12345.25;
  EXPECT_EQ(per(2, 1), w20("day:******"));
}

TEST_F(Labels, Seasons) {
  cat.LSEAS3 = 1;
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "mon: DJF"}, {2, "mon: JFM"}, {6, "mon: MJJ"}, {7, "mon: JJA"}, {11, "mon: OND"}, {12, "mon: NDJ"},
      {-5, "mon: DJF"}, {0, "mon: ANNUAL"}};
  for (const auto& [iper, label] : cases) EXPECT_EQ(per(iper, 1), w20(label)) << iper;
  cat.LJANJUL = 1;  // the season wins over the Jan/Jul rule
  EXPECT_EQ(per(7, 1), w20("mon: JJA"));
}

TEST_F(Labels, MonthsBeyondTwelveHaveNoName) {
  samples(24);
  EXPECT_EQ(per(14, 1), w20("mon: M14"));
  EXPECT_EQ(per(25, 1), w20("mon: ANNUAL"));
  cat.LJANJUL = 1;
  EXPECT_EQ(per(14, 1), w20("mon: DEC"));
  EXPECT_EQ(per(5, 1), w20("mon: MAY"));
  cat.LJANJUL = 0;
  cat.LSEAS3 = 1;
  EXPECT_EQ(per(14, 1), w20("mon: ???"));
  EXPECT_EQ(per(1, 1), w20("mon: ?JF"));  // month 24 of 24 precedes January
  EXPECT_EQ(per(12, 1), w20("mon: ND?"));
}

TEST_F(Labels, NoSamplesNeverDividesByZero) {
  samples(0);
  EXPECT_EQ(per(3, 1), w20("mon: ANNUAL"));
  EXPECT_EQ(per(-1, 1), w20("mon: JAN"));
  cat.LSEAS3 = 1;
  EXPECT_EQ(per(-1, 1), w20("mon: ???"));
}

TEST_F(Labels, NoSamplesWithMonthsOffShowDayZero) {
  cat.LMONTHS = 0;
  samples(0);
  EXPECT_EQ(per(3, 5), w20("day:   0.0"));  // an observed history counts twelve months
  EXPECT_EQ(per(3, 1), w20("day: ANNUAL"));
}

// A source whose periods are calendar months (a file read by its coordinates)
// is labelled by the month or season read, whatever the switches, the run's
// path or its samples say.
TEST_F(Labels, CalendarMonthsAreNamedWhateverTheSwitchesAndSamples) {
  struct Case {
    int lmonths, ljanjul, lseas3;
    int iper;
    const char* label;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, 1, "mon: JAN"},     {0, 0, 0, 1, "mon: JAN"},     {0, 0, 0, 7, "mon: JUL"},
      {0, 1, 0, 5, "mon: MAY"},     {1, 1, 0, 12, "mon: DEC"},    {0, 0, 0, 0, "mon: ANNUAL"},
      {1, 0, 0, 0, "mon: ANNUAL"},  {0, 0, 0, 13, "mon: ANNUAL"}, {1, 0, 0, -2, "mon: ANNUAL"},
      {0, 0, 1, 1, "mon: DJF"},     {1, 0, 1, 7, "mon: JJA"},     {0, 1, 1, 12, "mon: NDJ"},
      {0, 0, 1, 0, "mon: ANNUAL"},  {1, 0, 1, 14, "mon: ANNUAL"},
  };
  source.calendar_periods = true;
  for (int n : {12, 2, 0, 24}) {
    samples(n);  // how many samples the file has, and when, does not matter
    if (n == 2) source.sample_end = {200.0, 230.0};
    for (const Case& c : cases) {
      cat.LMONTHS = c.lmonths;
      cat.LJANJUL = c.ljanjul;
      cat.LSEAS3 = c.lseas3;
      for (int run : {1, 3, 4, 5, -1}) {  // ordinary, ISCCP, extremes, observed, ensemble
        EXPECT_EQ(per(c.iper, run), w20(c.label))
            << "samples " << n << ", switches " << c.lmonths << c.ljanjul << c.lseas3 << ", run " << run
            << ", period " << c.iper;
      }
    }
  }
}

TEST_F(Labels, RunsWithoutASlot) {
  // Run 0 and numbers beyond the catalogue act as a run with a blank path.
  EXPECT_EQ(per(3, 0), w20("mon: MAR"));
  EXPECT_EQ(per(3, 101), w20("mon: MAR"));
  EXPECT_EQ(setfile(0, cat, 20), std::string(20, ' '));
  EXPECT_EQ(setfile(-200, cat, 20), std::string(20, ' '));
}

TEST_F(Labels, CallersWidth) {
  EXPECT_EQ(per(0, 1, 6), "mon: A");
  EXPECT_EQ(per(3, 1, 10), "mon: MAR  ");
  EXPECT_EQ(per(3, 1, 0), "");
  EXPECT_EQ(setmult(-3, Stat::mean, 4), "mult");
  EXPECT_EQ(setfile(1, cat, 0), "");
}

TEST_F(Labels, Multiplier) {
  const std::vector<std::pair<int, std::string>> cases = {
      {-1, "mult: 1av"}, {-10, "mult:10av"}, {-11, "mult: 1av"}, {-25, "mult: 5av"}, {-99, "mult: 9av"}, {0, ""}, {3, ""}};
  for (const auto& [irun, label] : cases) EXPECT_EQ(setmult(irun, Stat::mean, 20), w20(label)) << irun;
  EXPECT_EQ(setmult(-10, Stat::stdev, 20), w20("mult:10sd"));
  EXPECT_EQ(setmult(-3, Stat::stdev, 20), w20("mult: 3sd"));
  EXPECT_EQ(setmult(4, Stat::stdev, 20), w20(""));
}

TEST_F(Labels, FileTail) {
  cat.slot(20) = "/data/runs/abcdefghijklmn";  // 25 characters
  cat.slot(21) = "/a/b/c/dd/ee";                // 12 characters
  cat.slot(22) = std::string(230, 'x') + "0123456789";
  EXPECT_EQ(setfile(20, cat, 20), "/runs/abcdefghijklmn");
  EXPECT_EQ(setfile(-21, cat, 20), "/a/b/c/dd/ee        ");
  EXPECT_EQ(setfile(22, cat, 10), "0123456789");  // the whole 240 characters count here
  EXPECT_EQ(setfile(22, cat, 12), "xx0123456789");
  // A run of many files is named by the end of its pattern.
  cat.slot(23) = "";
  cat.run_options(23).files = "cmip/*_Amon_modelA_*.nc";
  EXPECT_EQ(setfile(23, cat, 20), "p/*_Amon_modelA_*.nc");
  EXPECT_EQ(setfile(-23, cat, 30), "cmip/*_Amon_modelA_*.nc       ");
}

}  // namespace
}  // namespace vantor
