// End to end: output that cannot be written, and files in the way of the
// outputs, end the run with a message and exit status 1; nothing is lost
// silently and no directory is removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_rig.h"
#include "support/child_run.h"

namespace vantor::e2e {
namespace {

namespace fs = std::filesystem;

test::HistVar constant(const char* name, const char* units, double v) {
  return {name, std::string(units), [v](int, int, int, int) { return v; }};
}

class OutputFailures : public E2eRun {
 protected:
  void SetUp() override {
    test::HistoryDesc d = land_run(
        "SURFACE RUN", {constant("PRECIP", "m/s", std::ldexp(1.0, -20)), constant("AVAP", "m/s", std::ldexp(1.0, -22)),
                        constant("SOLIN", "W/M@S@2@N@", 340.0)});
    d.levels = {1.0, 2.0};
    d.vars.push_back({"TS2_M", std::string("K"), [](int, int, int k, int) { return k == 2 ? 278.16 : 268.16; },
                      test::Shape::Levels});
    slot(11, "S11", d);
  }

  // Runs the program as run() does, with standard output sent to `out` and,
  // when `limit` is not negative, a file-size limit of that many bytes (with
  // SIGXFSZ ignored, so that a write past it fails instead of killing the program).
  int run_limited(const std::string& request, long long limit = -1, const std::string& out = "listing") {
    prepare(request);
    const std::string cmd = "cd '" + dir.path().string() + "' && '" VANTOR_EXE "' < request > " + out + " 2> errors";
    const auto r = test::run_in_child(
        [&] {
          execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
          return 127;
        },
        limit >= 0 ? test::ChildOptions::limit(limit) : test::ChildOptions{});
    listing = read("listing");
    errors = read("errors");
    return r.status;
  }
  // Runs the program as run_limited does, with standard output and error on
  // pipes, which no file-size limit touches: any limit, however small, still
  // lets the program's message through.
  struct Piped {
    int status = -1;
    std::string out, err;
  };
  Piped run_piped(const std::string& request, long long limit) {
    prepare(request);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open(dir.file("request").c_str(), O_RDONLY);
      if (in < 0 || chdir(dir.path().c_str()) != 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
        _exit(98);
      }
      for (int fd : {in, out[0], out[1], err[0], err[1]}) close(fd);
      signal(SIGXFSZ, SIG_IGN);
      const rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(98);
      execl(VANTOR_EXE, "vantor", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Piped r;
    auto drain = [](int fd, std::string& to) {
      char buf[4096];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) to.append(buf, static_cast<std::size_t>(n));
      close(fd);
    };
    drain(out[0], r.out);  // the listing is short, and so is anything on standard error
    drain(err[0], r.err);
    int ws = 0;
    if (pid > 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    return r;
  }
  void prepare(const std::string& request) {
    {
      std::ofstream site(dir.file("vantor.site"));
      site << "run_dir = " << dir.path().string() << "\n";
      for (const auto& [s, p] : slots) site << "slot." << s << " = " << p << "\n";
      site << extra_site;
    }
    std::ofstream(dir.file("request")) << request;
  }
  static std::string block(const char* name, int first, int last) {
    return "  pa\n" + panel_line(1, 11, first, last, 1, 1, 0, {name}) + "\n*\n";
  }
  std::uintmax_t size(const std::string& name) const { return fs::file_size(dir.file(name)); }
};

TEST_F(OutputFailures, StandardOutputOnAFullDevice) {
  const int status = run_limited(block("SOLIN", 1, 1), -1, "/dev/full");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors, " *** Error: cannot write standard output: No space left on device\n");
}

// Every file the run writes, cut by a file-size limit. The limit is the size
// the file reaches in a run without one, less a few bytes, so that only that
// file meets it; for fort.111 and a driving-data file still open at the end
// the failure shows when the run closes them.
TEST_F(OutputFailures, EveryOutputFileCutByAFileSizeLimit) {
  struct Case {
    const char* file;
    std::string request;
  };
  const std::vector<Case> cases = {
      {"fort.111", block("PME", 1, 1)},
      // A difference block whose lines step through months 1..3 and 2..4 in
      // lock-step: two maps a pass go into one file, left open after April.
      {"data_icedrive_TMAX", "  pa\n" + panel_line(-1, 11, 1, 3, 1, 1, 0, {"TS2_MAX"}) + "\n" +
                                 panel_line(0, 11, 2, 4, 1, 1, 0, {"TS2_MAX"}) + "\n*\n"},
      {"data_gcm", block("SOLIN", 0, 0) + block("SOLIN", 0, 0)},  // the whole record: no driving data
  };
  // The text files alone: data_gcm.nc keeps its values in a scratch file
  // larger than any of them (its own case is in the panel tests).
  extra_site = "netcdf_output = off\n";
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.is_regular_file() && e.path().filename() != "vantor.site") fs::remove(e.path());
    }
    ASSERT_EQ(run_limited(c.request), 0) << c.file << listing << errors;
    const std::uintmax_t whole = size(c.file);
    for (const char* other :
         {"data_gcm", "out_gcm", "fort.111", "data_icedrive_TMAX", "data_icedrive_XXX", "listing"}) {
      if (other != std::string(c.file) && exists(other)) {
        ASSERT_LT(size(other), whole - 3) << c.file << " is not the largest file: " << other;
      }
    }
    const std::uintmax_t cut = whole - 3;
    EXPECT_EQ(run_limited(c.request, static_cast<long long>(cut)), 1) << c.file;
    EXPECT_EQ(lines_of(listing).back(), " *** Error: cannot write file " + std::string(c.file) + ": File too large")
        << c.file;
    EXPECT_EQ(errors, "") << c.file;
    // The limit meets data_gcm in its closing line, which a failed run takes back.
    EXPECT_EQ(size(c.file), c.file == std::string("data_gcm") ? whole - 4 : cut) << c.file;
    // The failure at the close of fort.111 or a driving-data file comes before
    // the closing lines of the plot file and the summary listing.
    EXPECT_NE(lines("data_gcm").back(), "end") << c.file;
    EXPECT_NE(lines("out_gcm").back(), std::string(80, '-')) << c.file;
  }
}

TEST_F(OutputFailures, ADirectoryInTheWayIsKeptAndEndsTheRun) {
  struct Case {
    const char* name;
    bool full;  // a file inside the directory
    std::string request;
  };
  const std::vector<Case> cases = {
      {"data_gcm", false, block("SOLIN", 1, 1)},
      {"data_gcm", true, block("SOLIN", 1, 1)},
      {"out_gcm", false, block("SOLIN", 1, 1)},
      {"fort.111", false, block("PME", 1, 1)},
      {"data_icedrive_TMAX", true, block("TS2_MAX", 1, 1)},
  };
  for (const auto& c : cases) {
    for (const char* f : {"data_gcm", "out_gcm", "fort.111", "data_icedrive_TMAX"}) fs::remove_all(dir.file(f));
    fs::create_directory(dir.file(c.name));
    if (c.full) std::ofstream(dir.file(std::string(c.name) + "/inside")) << "kept\n";
    EXPECT_EQ(run_limited(c.request), 1) << c.name;
    EXPECT_EQ(lines_of(listing).back(),
              " *** Error: cannot create file " + std::string(c.name) + ": a directory of that name is in the way")
        << c.name;
    EXPECT_TRUE(fs::is_directory(dir.file(c.name))) << c.name;
    if (c.full) {
      EXPECT_TRUE(exists(std::string(c.name) + "/inside")) << c.name;
    }
  }
  // Nothing is written when the plot file or the listing cannot be made.
  for (const char* f : {"data_gcm", "out_gcm"}) fs::remove_all(dir.file(f));
  fs::create_directory(dir.file("out_gcm"));
  EXPECT_EQ(run_limited(block("SOLIN", 1, 1)), 1);
  EXPECT_FALSE(exists("data_gcm"));
}

// Files that end normally mean a run that ended normally. Whichever output
// meets a file-size limit, wherever in it, the run ends with one message and
// status 1, the plot file without its "end" line, the summary listing
// without its closing rule and data_gcm.nc as the run before left it. A
// limit that every file fits under gives the closing lines and status 0.
TEST_F(OutputFailures, ClosingLinesOnlyAfterARunThatEndedNormally) {
  const std::string rule(80, '-');
  struct Case {
    const char* what;
    std::string request;
    bool netcdf;
  };
  const std::vector<Case> cases = {
      // data_gcm, out_gcm, data_gcm.nc, fort.111 and a driving-data file
      // still open at the end, closed by the run's shut-down.
      {"panels", block("SOLIN", 0, 0) + block("PME", 1, 1) + "==========\n", true},
      // Nothing but the closing lines: 4 bytes of data_gcm, 82 of out_gcm.
      {"no panel", "==========\n", false},
  };
  const std::vector<const char*> outputs = {"data_gcm", "out_gcm", "data_gcm.nc", "fort.111", "data_icedrive_XXX"};
  for (const auto& c : cases) {
    extra_site = c.netcdf ? "" : "netcdf_output = off\n";
    for (const char* f : outputs) fs::remove(dir.file(f));
    const Piped whole = run_piped(c.request, 1LL << 40);
    ASSERT_EQ(whole.status, 0) << c.what << whole.out << whole.err;
    std::vector<long long> limits = {0, 1, 3, 4, 5, 81, 82, 83};
    long long largest = 0;
    for (const char* f : outputs) {
      if (!exists(f)) continue;
      const auto n = static_cast<long long>(size(f));
      largest = std::max(largest, n);
      for (long long d : {-5, -1, 0, 1}) limits.push_back(n + d);
      limits.push_back(n / 2);
    }
    for (const long long limit : limits) {
      if (limit < 0) continue;
      const std::string at = std::string(c.what) + ", limit " + std::to_string(limit);
      for (const char* f : outputs) fs::remove(dir.file(f));
      std::ofstream(dir.file("data_gcm.nc")) << "previous";
      const Piped r = run_piped(c.request, limit);
      EXPECT_EQ(r.err, "") << at;
      const auto plot = lines("data_gcm");
      const auto summary = lines("out_gcm");
      const bool plot_ends = !plot.empty() && plot.back() == "end";
      const bool summary_ends = !summary.empty() && summary.back() == rule;
      const bool twin_replaced = exists("data_gcm.nc") && read("data_gcm.nc") != "previous";
      if (limit >= largest) {
        EXPECT_EQ(r.status, 0) << at << r.out;
        EXPECT_TRUE(plot_ends && summary_ends) << at;
        EXPECT_EQ(twin_replaced, c.netcdf) << at;
        continue;
      }
      EXPECT_EQ(r.status, 1) << at;
      const auto listing_lines = lines_of(r.out);
      ASSERT_FALSE(listing_lines.empty()) << at;
      EXPECT_EQ(listing_lines.back().rfind(" *** Error: cannot write ", 0), 0u) << at << ": " << listing_lines.back();
      EXPECT_EQ(std::count_if(listing_lines.begin(), listing_lines.end(),
                              [](const std::string& l) { return l.find("***") != std::string::npos; }),
                1)
          << at << r.out;
      EXPECT_FALSE(plot_ends) << at;
      EXPECT_FALSE(summary_ends) << at;
      EXPECT_FALSE(twin_replaced) << at;
      if (c.netcdf) {
        EXPECT_EQ(read("data_gcm.nc"), "previous") << at;
      }
      EXPECT_FALSE(exists("data_gcm.nc.part")) << at << r.out;
    }
  }
}

// netcdf_output = off: the data_gcm.nc of an earlier run goes like the other
// outputs (a link itself, never what it points to); a directory in its way
// ends the run before any output is touched.
TEST_F(OutputFailures, NetcdfOffRemovesAnEarlierTwin) {
  extra_site = "netcdf_output = off\n";
  std::ofstream(dir.file("target")) << "kept\n";
  for (const bool link : {false, true}) {
    if (link) {
      fs::create_symlink(dir.file("target"), dir.file("data_gcm.nc"));
    } else {
      std::ofstream(dir.file("data_gcm.nc")) << "earlier run";
    }
    EXPECT_EQ(run_limited(block("SOLIN", 1, 1)), 0) << listing;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("data_gcm.nc")))) << link;
    EXPECT_EQ(lines("data_gcm").back(), "end");
  }
  EXPECT_EQ(read("target"), "kept\n");

  fs::remove(dir.file("data_gcm"));
  fs::create_directories(dir.file("data_gcm.nc/inside"));
  EXPECT_EQ(run_limited(block("SOLIN", 1, 1)), 1);
  EXPECT_EQ(lines_of(listing).back(),
            " *** Error: cannot create file data_gcm.nc: a directory of that name is in the way");
  EXPECT_TRUE(fs::is_directory(dir.file("data_gcm.nc/inside")));
  EXPECT_FALSE(exists("data_gcm"));
}

// A fatal error in a later block keeps what the earlier blocks wrote.
TEST_F(OutputFailures, AFaultInALaterBlockKeepsTheEarlierOnes) {
  ASSERT_EQ(run_limited(block("SOLIN", 1, 1)), 0);
  const auto alone = lines("data_gcm");
  ASSERT_EQ(alone.back(), "end");
  const std::string broken = "  pa\n" + panel_line(1, 12, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n*\n";  // slot 12 holds no run
  EXPECT_EQ(run_limited(block("SOLIN", 1, 1) + broken + block("SOLIN", 2, 2)), 1);
  const auto kept = lines("data_gcm");
  EXPECT_EQ(kept, std::vector<std::string>(alone.begin(), alone.end() - 1));  // no "end" line
  EXPECT_FALSE(lines("out_gcm").empty());
  EXPECT_NE(lines_of(listing).back().find("***"), std::string::npos) << listing;
}

}  // namespace
}  // namespace vantor::e2e
