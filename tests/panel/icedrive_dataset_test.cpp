// The ASCII data set of the driving data: its reads, progress lines and twenty tables.
#include "panel/icedrive_dataset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "panel_rig.h"
#include "text/fatal.h"

namespace vantor::testing {
namespace {

class DataSetTest : public PanelRig {
 protected:
  std::string run_ascii(int run) {
    line(1, run, 1, 1, {"ASCII"});
    page(1);
    ::testing::internal::CaptureStdout();
    try {
      run_page();
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(DataSetTest, ReadsTheRunAndItsCompanionAndWritesTwentyTables) {
  fetch.set("TS2", 1.0);
  fetch.set("LMASK", [](int i, int) { return i <= 48 ? 1.0 : 0.0; });
  const std::string out = run_ascii(12);

  // Which run each quantity comes from, and at which level.
  std::set<std::tuple<std::string, int, int>> reads;
  for (const auto& c : fetch.calls) reads.insert({c.name, c.irun, c.lev});
  const std::set<std::tuple<std::string, int, int>> want = {
      {"LMASK", 12, 1}, {"TOPOGUN", 2, 1}, {"TS2", 12, 1},  {"TS", 12, 1},    {"PRECIP", 12, 1},
      {"PRECL", 12, 1}, {"PRECC", 12, 1},  {"AVAP", 12, 1}, {"WET1", 12, 1},  {"WICE1", 12, 1},
      {"WET2", 12, 1},  {"WICE2", 12, 1},  {"WET3", 12, 1}, {"WICE3", 12, 1}, {"PSLEV", 2, 1},
      {"SNOWF", 12, 1}, {"ICEF", 12, 1},   {"ICEH", 12, 1}, {"Z500", 2, 1},   {"U", 2, 8},
      {"V", 2, 8},      {"U", 2, 11},      {"V", 2, 11},    {"U", 2, 15},     {"V", 2, 15},
      {"QFLR", 12, 1}};  // the run has no AVAP: its evaporation comes from QFLR
  EXPECT_EQ(reads, want);
  // Periods: 1 for the mask and topography, then every month in turn.
  EXPECT_EQ(fetch.calls[0].iper, 1);
  EXPECT_EQ(fetch.calls[1].iper, 1);
  EXPECT_EQ(fetch.calls.back().iper, 12);

  const char* names[] = {"grid",  "topog", "ts2",  "ts",   "precip", "pme",  "sdtemp", "sdprecip", "wsoi", "slp",
                         "snowf", "icef",  "iceh", "z500", "u251",   "v251", "u501",   "v501",     "u866", "v866"};
  for (const char* n : names) EXPECT_TRUE(file_exists(std::string(n) + ".gcm.")) << n;
  const auto grid_lines = read_lines("grid.gcm.");
  ASSERT_EQ(grid_lines.size(), 2u + 4608u);
  EXPECT_EQ(grid_lines[2], "  1  1         1");
  EXPECT_EQ(grid_lines[2 + 48], " 49  1         0");
  const auto ts2 = read_lines("ts2.gcm.");
  std::string row = "  1  1";
  for (int m = 0; m < 12; ++m) row += "     1.000";
  EXPECT_EQ(ts2[2], row);

  // Twelve progress lines, then the writer's reports; nothing in the plot file.
  std::vector<std::string> progress;
  std::size_t at = 0;
  while ((at = out.find("doing \"ascii\" for k=", at)) != std::string::npos) {
    progress.push_back(out.substr(at, out.find('\n', at) - at));
    ++at;
  }
  ASSERT_EQ(progress.size(), 12u);
  EXPECT_EQ(progress[0], "doing \"ascii\" for k= 1");
  EXPECT_EQ(progress[11], "doing \"ascii\" for k=12");
  EXPECT_EQ(out.rfind("doing", 0), 0u);
  EXPECT_TRUE(plot_lines().empty());
  EXPECT_TRUE(summary_lines().empty());
}

TEST_F(DataSetTest, StandardDeviationsOfAnEnsemble) {
  fetch.set("TS2", 280.0, "K", 11);
  fetch.set("TS2", 284.0, "K", 12);
  run_ascii(-12);
  const auto sd = read_lines("sdtemp.gcm.");
  ASSERT_GT(sd.size(), 2u);
  EXPECT_EQ(sd[2].substr(0, 16), "  1  1     2.000");
  const auto mean = read_lines("ts2.gcm.");
  EXPECT_EQ(mean[2].substr(0, 16), "  1  1   282.000");
  // The companion of -12 is the ensemble -2.
  bool companion = false;
  for (const auto& c : fetch.calls) companion |= c.name == "PSLEV" && (c.irun == 1 || c.irun == 2);
  EXPECT_TRUE(companion);
}

TEST_F(DataSetTest, RunZeroHasNoCompanion) { EXPECT_THROW(run_ascii(0), Fatal); }

}  // namespace
}  // namespace vantor::testing
