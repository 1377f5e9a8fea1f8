// Period passes, panel calls and the closing lines of a run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "support/text_lines.h"
#include "text/fatal.h"

namespace vantor {
namespace {

// One recorded panel call. It copies the panel index, panel count, difference flag, first three
// periods, and the current panel's first name and expression, so the record outlives the PanelCall
// it came from.
struct Call {
  int ipan, npanel, idiff;
  std::vector<int> iper;
  std::string name, expr;
};

// A PanelSink that records every dopanel call instead of drawing, and reports a 96 x 48 grid back
// through nlon and nlat.
class Recorder : public PanelSink {
 public:
  std::vector<Call> calls;
  void dopanel(const PanelCall& c, std::int32_t& nlon, std::int32_t& nlat) override {
    // ipan is 1-based, so names and exprs are indexed with ipan - 1.
    Call r{c.ipan, c.npanel, c.idiff, {}, std::string(c.names[c.ipan - 1][0].content()),
           std::string(c.exprs[c.ipan - 1].content())};
    // Only the first three periods are kept; the tests look at iper[0] and iper[1].
    for (int k = 0; k < 3; ++k) r.iper.push_back(c.iper[k]);
    calls.push_back(r);
    nlon = 96;
    nlat = 48;
  }
};

// Builds one panel line: a space, seven 3-wide integers (count, run, first period, last period,
// step, then a fixed 1 and 0), a space and the name. For example, panel(1, 1, 1, 12, 3, "TS")
// gives "   1  1  1 12  3  1  0 TS".
std::string panel(int count, int run, int p1, int p2, int step, const std::string& n1) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %3d%3d%3d%3d%3d%3d%3d ", count, run, p1, p2, step, 1, 0);
  return buf + n1;
}

class RunDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test runs inside its own directory named by process id, because the driver's data_gcm
    // and out_gcm are read back by relative path.
    dir_ = std::filesystem::temp_directory_path() / ("vantor_driver_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    init_catalogue(cat_, SiteConfig{});
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  void run(const std::string& text) {
    // fmemopen lets the driver read the request text as a FILE. The "r" mode does not write to the
    // buffer; the const_cast only satisfies the signature.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    TextFile plot, summary;
    RunDriver d(cat_, plot, summary, rec_);
    testing::internal::CaptureStdout();
    try {
      d.run(f);
    } catch (...) {
      listing_ = testing::internal::GetCapturedStdout();
      std::fclose(f);
      throw;
    }
    listing_ = testing::internal::GetCapturedStdout();
    std::fclose(f);
  }
  // Gives the first-panel period of each recorded call, in call order.
  std::vector<int> first_periods() const {
    std::vector<int> v;
    for (const auto& c : rec_.calls) v.push_back(c.iper[0]);
    return v;
  }
  std::filesystem::path dir_, old_;
  RunCatalogue cat_;
  Recorder rec_;
  std::string listing_;
};

// Shows which periods each pass visits. 1..12 by 3 visits 1, 4, 7, 10 and then 12, so the last
// period is reached. 5..3 makes no call, 12..1 by -1 makes one call at period 1, and 0..0 makes
// one call at period 0.
TEST_F(RunDriverTest, PeriodPasses) {
  struct Case {
    int p1, p2, step;
    std::vector<int> want;
  } cases[] = {
      {1, 12, 3, {1, 4, 7, 10, 12}},
      {13, 13, 1, {13}},
      {5, 3, 1, {}},
      {12, 1, -1, {1}},
      {0, 0, 1, {0}},
  };
  for (const auto& c : cases) {
    // rec_ accumulates across runs, so it is cleared before each case.
    rec_.calls.clear();
    run("  pa\n" + panel(1, 1, c.p1, c.p2, c.step, "TS") + "\n*\n");
    EXPECT_EQ(first_periods(), c.want) << c.p1 << ".." << c.p2 << " by " << c.step;
  }
  // pass_count(12, 1, -1) is expected to be 13, although the run above records a single call.
  EXPECT_EQ(pass_count(12, 1, -1), 13);
}

// The first line (count 2) covers periods 1..12 and the second covers 2..4. Calls alternate panel
// 1 and panel 2 on every pass, 24 in all, and the second line stays at 4 once its range is spent.
TEST_F(RunDriverTest, PanelLinesStepInLockStep) {
  run("  pa\n" + panel(2, 1, 1, 12, 1, "TS") + "\n" + panel(0, 1, 2, 4, 1, "PS") + "\n*\n*\n");
  ASSERT_EQ(rec_.calls.size(), 24u);
  const int want2[] = {2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(rec_.calls[2 * i].iper[0], i + 1);
    EXPECT_EQ(rec_.calls[2 * i].iper[1], want2[i]);
    EXPECT_EQ(rec_.calls[2 * i].ipan, 1);
    EXPECT_EQ(rec_.calls[2 * i + 1].ipan, 2);
  }
}

// UVEC over periods 1..2 gives U, V, U, V. The difference block (count -1 plus its partner line)
// adds a single fifth call with idiff 1 and npanel 1.
TEST_F(RunDriverTest, VectorPanelsCallTwiceDifferenceBlocksOnce) {
  run("  pa\n" + panel(1, 1, 1, 2, 1, "UVEC") + "\n*\n  pa\n" + panel(-1, 12, 1, 1, 1, "TS") + "\n" +
      panel(0, 2, 1, 1, 1, "TS") + "\n*\n");
  ASSERT_EQ(rec_.calls.size(), 5u);
  EXPECT_EQ(rec_.calls[0].name, "U");
  EXPECT_EQ(rec_.calls[0].expr, "U");
  EXPECT_EQ(rec_.calls[1].name, "V");
  EXPECT_EQ(rec_.calls[1].expr, "V");
  EXPECT_EQ(rec_.calls[2].name, "U");
  EXPECT_EQ(rec_.calls[4].idiff, 1);
  EXPECT_EQ(rec_.calls[4].npanel, 1);
}

TEST_F(RunDriverTest, ClosingLinesAndListing) {
  { std::ofstream("data_gcm") << "stale\n"; }
  // There is no closing '*'. The count-0 block is still listed with an empty field name, and the
  // stale data_gcm is replaced, not appended to.
  run("c nothing but a count-0 block\n  pa\n" + panel(0, 1, 1, 1, 1, "TS") + "\n");
  EXPECT_EQ(test::read_file("data_gcm"), "end\n");
  EXPECT_EQ(test::read_file("out_gcm"), "\n" + std::string(80, '-') + "\n");
  EXPECT_EQ(listing_, "\nProcessing request   1   field:  \n");
}

TEST_F(RunDriverTest, FatalErrorLeavesNoClosingLines) {
  // The stray "xx" line raises Fatal after one panel call. That call stays recorded, but neither
  // closing file gets any text.
  EXPECT_THROW(run("  pa\n" + panel(1, 1, 1, 1, 1, "TS") + "\n*\nxx\n"), Fatal);
  EXPECT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(test::read_file("data_gcm"), "");
  EXPECT_EQ(test::read_file("out_gcm"), "");
}

}  // namespace
}  // namespace vantor
