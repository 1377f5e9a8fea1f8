// A block's page is the same alone and inside a longer request: whatever ran
// before it (another source, a failed read, the ASCII data set, a difference
// block, another grid), its numbers, titles, units and blank points are
// those of its own reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_rig.h"
#include "sample/sample_set.h"
#include "support/temp_dir.h"

namespace vantor::e2e {
namespace {

struct Kind {
  const char* what;
  std::vector<std::string> lines;  // panel lines of the block
};

// The block's text: its panel lines, each with an empty list of contour
// lines; the two lines of a difference block share one.
std::string block(const Kind& k) {
  std::string s = "  pa\n";
  for (const auto& l : k.lines) s += l + "\n";
  return s + "*\n";
}

Kind single(const char* what, int run, int period, int level, const char* name) {
  return {what, {panel_line(1, run, period, period, 1, level, 0, {name})}};
}

// Every kind of block the sample run set can feed. Slot 1 is an 18-level
// atmosphere run, 11 its land-surface companion, 41 and 42 runs on other
// grids, 43 a run stored only in the model's own form, 46 the observed
// temperature, 51 and 61 the other model's runs; -30 and -5 are ensembles.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> k = {
      single("history level 15", 1, 7, 15, "T"),
      single("history wind level 8", 1, 0, 8, "U"),
      single("history surface", 11, 1, 1, "TS"),
      single("other model", 51, 7, 14, "CCC_GT"),
      single("other model ground cover", 51, 0, 1, "CCC_GC"),
      single("other model minus observation", 51, 1, 1, "DCCC_PR"),
      single("other model minus companion", 61, 0, 1, "ECCC_GT"),
      single("observed climatology", 1, 1, 1, "CRU_TOBS"),
      single("observed precipitation", 1, 7, 1, "CRU_POBS"),
      single("storm filter", 11, 0, 1, "STMODDJF"),
      single("observed history", 46, 7, 1, "T_CRUCD"),
      single("run minus observation", 1, 7, 1, "TDIFOBS"),
      single("failed read", 1, 7, 1, "NOSUCH"),
      single("failed read on another grid", 41, 0, 1, "NOSUCH"),
      single("failed read of an ensemble", -30, 0, 1, "NOSUCH"),
      {"difference with a failed read",
       {panel_line(-1, 1, 1, 1, 1, 1, 0, {"TS"}), panel_line(-1, 1, 1, 1, 1, 1, 0, {"NOSUCH"})}},
      {"observation minus run",
       {panel_line(-1, 1, 1, 1, 1, 1, 0, {"CRU_TOBS"}), panel_line(-1, 1, 1, 1, 1, 1, 0, {"TS2"})}},
      single("land points only", 1, 0, 1, "PRECIPI"),
      single("ASCII data set", 11, 1, 1, "ASCII"),
      {"difference block", {panel_line(-1, 31, 1, 1, 1, 1, 0, {"TS"}), panel_line(-1, 21, 1, 1, 1, 1, 0, {"TS"})}},
      single("128 x 64 grid", 41, 0, 15, "T"),
      single("48 x 40 grid", 42, 0, 1, "TS2"),
      single("model's own form", 43, 0, 1, "TS2"),
      single("ensemble deviation", -30, 0, 1, "SDTS"),
      single("significance test", -5, 1, 5, "ZTS"),
  };
  return k;
}

// The first block of every request: it fixes the land-sea mask, which is
// meant to carry from one block to the next.
const Kind& lead() {
  static const Kind k = single("lead", 1, 0, 1, "TS");
  return k;
}

class BlockIsolation : public SampleRunsTest {
 protected:

  // The pages of data_gcm written by `blocks` (after the lead block, which is
  // dropped), one text a page; the listing in `listing`.
  std::vector<std::string> pages(const std::vector<Kind>& blocks, std::string& listing) {
    test::TempDir work;
    std::filesystem::copy_file(runs_->file("vantor.site"), work.file("vantor.site"));
    std::string request = block(lead());
    for (const auto& k : blocks) request += block(k);
    request += "==========\n";
    std::ofstream(work.file("request")) << request;
    const std::string cmd = "cd '" + work.path().string() + "' && '" VANTOR_EXE "' < request > listing 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream lin(work.file("listing"));
    std::stringstream ls;
    ls << lin.rdbuf();
    listing = ls.str();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << listing;

    std::ifstream in(work.file("data_gcm"));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
      if (line == "end") break;
      if (line.rfind("title='", 0) == 0) out.emplace_back();
      if (!out.empty()) out.back() += line + "\n";
    }
    if (!out.empty()) out.erase(out.begin());  // the lead block's page
    return out;
  }

};

// One request per target: every kind of block, each followed by the target
// block. Every page must be the page its block writes alone.
TEST_F(BlockIsolation, EveryPageIsThePageOfItsBlockAlone) {
  std::string listing;
  std::vector<std::vector<std::string>> alone;
  for (const auto& k : kinds()) {
    alone.push_back(pages({k}, listing));
    const bool writes_page = std::string(k.what) != "ASCII data set";
    ASSERT_EQ(alone.back().size(), writes_page ? 1u : 0u) << k.what << "\n" << listing;
  }

  for (std::size_t t = 0; t < kinds().size(); ++t) {
    const Kind& target = kinds()[t];
    if (alone[t].empty()) continue;
    std::vector<Kind> request;
    std::vector<std::string> want, names;
    for (std::size_t k = 0; k < kinds().size(); ++k) {
      request.push_back(kinds()[k]);
      request.push_back(target);
      for (const auto& p : alone[k]) {
        want.push_back(p);
        names.push_back(kinds()[k].what + std::string(" (before ") + target.what + ")");
      }
      want.push_back(alone[t][0]);
      names.push_back(target.what + std::string(" after ") + kinds()[k].what);
    }
    const std::vector<std::string> got = pages(request, listing);
    ASSERT_EQ(got.size(), want.size()) << target.what << "\n" << listing;
    for (std::size_t p = 0; p < got.size(); ++p) {
      if (got[p] == want[p]) continue;
      // Show the first line that differs.
      const auto gl = lines_of(got[p]), wl = lines_of(want[p]);
      std::size_t l = 0;
      while (l < gl.size() && l < wl.size() && gl[l] == wl[l]) ++l;
      ADD_FAILURE() << names[p] << ": line " << l + 1 << " of the page differs from the block alone\n  alone:   "
                    << (l < wl.size() ? wl[l] : "(none)") << "\n  in request: " << (l < gl.size() ? gl[l] : "(none)");
    }
  }
}

}  // namespace
}  // namespace vantor::e2e
