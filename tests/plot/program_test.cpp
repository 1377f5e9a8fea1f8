// Tests of the vantor-plot program as a user runs it: exit status, messages, files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace vantor::plot {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// Run the program in `dir` with `args`; its standard output is kept (the
// error stream goes to a file of its own: sanitizer builds report there).
Outcome run_program(const vantor::test::TempDir& dir, std::vector<std::string> args) {
  // Both output files live in the temporary directory and are truncated on each run.
  const std::string out = dir.file("stdout.txt");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string err = dir.file("stderr.txt");
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child works in the temporary directory, so default names such as data_gcm and plots
  // resolve there.
  posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
  // The built program is both argv[0] and the spawned path; callers pass only its arguments.
  args.insert(args.begin(), VANTOR_PLOT_EXE);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Outcome r;
  // When the spawn fails the outcome keeps status -1 and empty output.
  if (posix_spawn(&pid, VANTOR_PLOT_EXE, &fa, nullptr, argv.data(), environ) != 0) return r;
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  // Standard output is read only after waitpid, when the child has closed the file.
  std::ifstream f(out);
  std::stringstream s;
  s << f.rdbuf();
  r.out = s.str();
  return r;
}

TEST(Program, DrawsTheDefaultFileIntoPlots) {
  vantor::test::TempDir dir;
  test::write_text(dir.file("data_gcm"),
                   test::plot_file_text({test::panel_of([](int i, int j) { return i * j; }, 96, 48)}));
  // No arguments: the default input data_gcm and output directory plots are used.
  const Outcome r = run_program(dir, {});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" vantor-plot: 1 page (1 panel) from data_gcm written to plots"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir.file("plots/page-1.png")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("plots/data_gcm.pdf")));
  EXPECT_EQ(r.out.find("Warning"), std::string::npos) << "the land-sea mask is found beside the program: " << r.out;
}

TEST(Program, MalformedFileExitsWithOneMessage) {
  vantor::test::TempDir dir;
  std::vector<std::string> lines = test::split_lines(test::plot_file_text({test::panel_of([](int i, int) { return i; }, 4, 2)}));
  lines[2] = "nlon=   4";
  test::write_text(dir.file("run.plot"), test::join_lines(lines));
  const Outcome r = run_program(dir, {"run.plot", "-o", "pics"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " *** Error in plot file run.plot, line 3: expected \"  nlat=\" at column 10\n");
  // A file that fails to parse leaves no output directory behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("pics")));
}

TEST(Program, UsageAndBadOptions) {
  vantor::test::TempDir dir;
  Outcome r = run_program(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: vantor-plot", 0), 0u) << r.out;
  r = run_program(dir, {"--format", "jpg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("unknown format \"jpg\""), std::string::npos) << r.out;
  // An empty directory has no default data_gcm, so the run fails with a single message.
  r = run_program(dir, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " *** Error: cannot read the plot file data_gcm\n");
}

}  // namespace
}  // namespace vantor::plot
