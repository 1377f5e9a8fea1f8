// End to end: arguments that do not start a run, and a site file whose paths
// would not fit, leave the files of the previous run as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "e2e_rig.h"

namespace vantor::e2e {
namespace {

class CommandLine : public E2eRun {
 protected:
  void SetUp() override {
    std::ofstream(dir.file("data_gcm")) << "the plot file of the last run\n";
    std::ofstream(dir.file("out_gcm")) << "the summary of the last run\n";
    std::ofstream(dir.file("request")) << "  pa\n" << panel_line(1, 1, 1, 1, 1, 1, 0, {"TS"}) << "\n*\n";
  }
  // Runs the program with `args` on the request; standard output and error
  // land in `listing` and `errors`.
  int run_with(const std::string& args) {
    const std::string cmd =
        "cd '" + dir.path().string() + "' && '" VANTOR_EXE "' " + args + " < request > listing 2> errors";
    const int status = std::system(cmd.c_str());
    listing = read("listing");
    errors = read("errors");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void expect_previous_files_untouched() {
    EXPECT_EQ(read("data_gcm"), "the plot file of the last run\n");
    EXPECT_EQ(read("out_gcm"), "the summary of the last run\n");
  }
};

TEST_F(CommandLine, HelpAndVersionTouchNoFile) {
  for (const char* args : {"--help", "-h"}) {
    EXPECT_EQ(run_with(args), 0) << args;
    EXPECT_EQ(listing.rfind("usage: vantor [--help | --version] < request\n", 0), 0u) << listing;
    EXPECT_EQ(errors, "");
    expect_previous_files_untouched();
  }
  EXPECT_EQ(run_with("--version"), 0);
  // "vantor <version>", then the source revision when the build knows it.
  EXPECT_EQ(listing.rfind("vantor 1.0.0\n", 0), 0u) << listing;
  const std::string more = listing.substr(std::string("vantor 1.0.0\n").size());
  if (!more.empty()) {
    EXPECT_EQ(more.rfind("git revision ", 0), 0u) << listing;
    EXPECT_EQ(more.find_first_of(" \n", 13), more.size() - 1) << "one word and the end of the line: " << listing;
    EXPECT_GT(more.size(), 14u) << listing;
  }
  // A build from a git checkout always knows its revision.
  const std::string git = "git -C '" VANTOR_SOURCE_DIR "' rev-parse --short HEAD > /dev/null 2>&1";
  if (std::system(git.c_str()) == 0) {
    EXPECT_FALSE(more.empty()) << listing;
  }
  EXPECT_EQ(errors, "");
  expect_previous_files_untouched();
}

// An answer that cannot be written is a failure: the status says so and the
// reason goes to standard error.
TEST_F(CommandLine, HelpAndVersionFailWhenStandardOutputCannotBeWritten) {
  const struct {
    const char* redirect;
    int error;
  } outputs[] = {{"> /dev/full", ENOSPC}, {">&-", EBADF}};
  for (const auto& o : outputs) {
    for (const char* args : {"--help", "-h", "--version"}) {
      const std::string cmd = "cd '" + dir.path().string() + "' && '" VANTOR_EXE "' " + args + " < request " +
                              o.redirect + " 2> errors";
      const int status = std::system(cmd.c_str());
      ASSERT_TRUE(WIFEXITED(status)) << cmd;
      EXPECT_EQ(WEXITSTATUS(status), 1) << cmd;
      const std::string what = std::string(args) == "--version" ? "version" : "help";
      EXPECT_EQ(read("errors"),
                "vantor: cannot write the " + what + " on standard output: " + std::strerror(o.error) + "\n")
          << cmd;
      expect_previous_files_untouched();
    }
  }
}

TEST_F(CommandLine, UnknownArgumentsAreRefusedBeforeAnyFileIsTouched) {
  for (const char* args : {"request", "--hlep", "--help extra"}) {
    EXPECT_EQ(run_with(args), 2) << args;
    EXPECT_EQ(listing, "") << args;
    EXPECT_NE(errors.find("vantor: unknown argument '"), std::string::npos) << errors;
    EXPECT_NE(errors.find("usage: vantor [--help | --version] < request"), std::string::npos) << errors;
    expect_previous_files_untouched();
  }
  run_with("--hlep");
  EXPECT_EQ(errors, "vantor: unknown argument '--hlep'\nusage: vantor [--help | --version] < request\n");
}

TEST_F(CommandLine, ARunDirectoryTooLongForSlot11StopsTheRun) {
  // Slot 1 takes exactly 240 characters; slot 11 (slot 1 + "SRF") would be
  // cut back to slot 1, and land-surface panels would read the atmosphere run.
  const std::string base = dir.path().string() + "/";
  run_dir = base + std::string(224 - base.size(), 'r');
  EXPECT_EQ(run(read("request")), 1);
  EXPECT_EQ(listing,
            " *** Error: vantor.site line 1: run_dir makes the path of slot 11 (run_dir + /Runpres/PRES012SRF) 243 "
            "characters long, more than the 240 a path can hold\n");
  expect_previous_files_untouched();
}

}  // namespace
}  // namespace vantor::e2e
