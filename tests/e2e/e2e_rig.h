// End-to-end rig: a working directory with a site file and netCDF runs, and the built program run on a request.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <memory>

#include "sample/sample_set.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "text/number_format.h"

namespace vantor::e2e {

// A suite whose tests share the sample run set, written once before them
// (runs_->file("vantor.site") names every run).
class SampleRunsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runs_ = std::make_unique<test::TempDir>();
    sample::write_sample_set(runs_->path().string(), "", /*with_cmip=*/false);
  }
  static void TearDownTestSuite() { runs_.reset(); }
  static inline std::unique_ptr<test::TempDir> runs_;
};

// A panel line in its fixed columns: count, run, first, last and step period,
// level, pole switch (3 columns each, from column 2), names in columns 24, 32
// and 40, the expression from column 48.
inline std::string panel_line(int count, int run, int first, int last, int step, int level, int pole,
                              std::vector<std::string> names, const std::string& expr = "") {
  std::string l = " ";
  for (int v : {count, run, first, last, step, level, pole}) l += fmt_int(v, 3);
  l += ' ';
  names.resize(3);
  for (auto& n : names) {
    n.resize(8, ' ');
    l += n;
  }
  l += expr;
  return l;
}

inline std::vector<std::string> lines_of(const std::string& text) { return test::split_lines(text); }

inline std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

class E2eRun : public ::testing::Test {
 protected:
  // Catalogue slot s holds the run runs/<name> (relative to the working
  // directory the program runs in); its history is runs/<name>.nc.
  void slot(int s, const std::string& name, const test::HistoryDesc& desc) {
    std::filesystem::create_directories(dir.path() / "runs");
    test::write_history(dir.file("runs/" + name + ".nc"), desc);
    slots[s] = "runs/" + name;
  }

  // Runs the program on `request`; returns its exit status. The listing
  // (standard output) is in `listing`.
  int run(const std::string& request) {
    {
      std::ofstream site(dir.file("vantor.site"));
      site << "run_dir = " << (run_dir.empty() ? dir.path().string() : run_dir) << "\n";
      for (const auto& [s, p] : slots) site << "slot." << s << " = " << p << "\n";
      site << extra_site;
    }
    {
      std::ofstream req(dir.file("request"));
      req << request;
    }
    const std::string limit = timeout_seconds > 0 ? "timeout -k 5 " + std::to_string(timeout_seconds) + " " : "";
    const std::string cmd =
        "cd '" + dir.path().string() + "' && " + limit + "'" VANTOR_EXE "' < request > listing 2> errors";
    const int status = std::system(cmd.c_str());
    listing = read("listing");
    errors = read("errors");
    EXPECT_EQ(errors, "") << "the program wrote to standard error";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(dir.file(name));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> lines(const std::string& name) const { return lines_of(read(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

  test::TempDir dir;
  std::map<int, std::string> slots;
  std::string run_dir;     // run_dir of the site file; empty: the working directory
  std::string extra_site;  // more lines of the site file (a key it holds already is refused)
  // When above 0, the program is stopped after this many seconds (exit status
  // 124): a run that would wait for ever fails instead.
  int timeout_seconds = 0;
  std::string listing;
  std::string errors;
};

// A 96 x 48 history of a land-surface run: LMASK land west of longitude 180
// (i <= 48), and the given variables.
inline test::HistoryDesc land_run(const std::string& title, std::vector<test::HistVar> vars,
                                  std::vector<double> times = test::even_times(12)) {
  test::HistoryDesc d;
  d.title = title;
  d.times = std::move(times);
  d.vars.push_back({"LMASK", std::string("flag"), [](int i, int, int, int) { return i <= 48 ? 1.0 : 0.0; }});
  for (auto& v : vars) d.vars.push_back(std::move(v));
  return d;
}

}  // namespace vantor::e2e
