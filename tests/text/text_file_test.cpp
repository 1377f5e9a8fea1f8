// Tests of the output files and standard output: no write may fail unnoticed,
// and only a regular file or a link is ever removed to make room for one.
#include "text/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/child_run.h"
#include "text/fatal.h"
#include "text/program_exit.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using test::ChildOptions;
using test::run_in_child;

class OutputFiles : public ::testing::Test {
 protected:
  OutputFiles() {
    std::string t = (fs::temp_directory_path() / "vantor-text-XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~OutputFiles() override { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
};

// Writes `n` lines of 100 characters to `path` and closes the file.
int write_lines(const std::string& path, int n) {
  TextFile f;
  f.create(path);
  const std::string l(99, 'x');
  for (int k = 0; k < n; ++k) f.line(l);
  f.close();
  return 0;
}

TEST_F(OutputFiles, AFileThatCannotGrowIsAFatalErrorNamingIt) {
  const std::string path = file("fort.111");
  struct Case {
    const char* what;
    int lines;
    long long limit;
  };
  // 700 lines overflow the limit at a buffer flush in the middle; 3 lines stay
  // in the buffer until the close.
  for (const Case& c : {Case{"at a write", 700, 61440}, Case{"at the close", 3, 100}}) {
    const auto r = run_in_child([&] { return write_lines(path, c.lines); }, ChildOptions::limit(c.limit));
    EXPECT_EQ(r.status, 99) << c.what;
    EXPECT_EQ(r.fatal, " *** Error: cannot write file " + path + ": File too large\n") << c.what;
    EXPECT_LE(fs::file_size(path), static_cast<std::uintmax_t>(c.limit)) << c.what;
  }
  // Without a limit the same writes succeed.
  EXPECT_EQ(run_in_child([&] { return write_lines(path, 700); }).status, 0);
  EXPECT_EQ(fs::file_size(path), 70000u);
}

TEST_F(OutputFiles, AFullDeviceIsAFatalErrorAtTheWriteOrTheClose) {
  {
    TextFile f;
    f.append("/dev/full");
    f.line("one line");
    try {
      f.close();
      ADD_FAILURE() << "no error at the close";
    } catch (const Fatal& e) {
      EXPECT_EQ(e.joined(), " *** Error: cannot write file /dev/full: No space left on device\n");
    }
    EXPECT_FALSE(f.is_open());
  }
  {
    TextFile f;
    f.append("/dev/full");
    try {
      for (int k = 0; k < 100000; ++k) f.line("a line that fills the buffer");
      ADD_FAILURE() << "no error at a write";
    } catch (const Fatal& e) {
      EXPECT_EQ(e.joined(), " *** Error: cannot write file /dev/full: No space left on device\n");
    }
  }
  {
    TextFile f;
    f.append("/dev/full");
    f.line("x");
    EXPECT_THROW(f.flush(), Fatal);
  }
}

TEST_F(OutputFiles, OnlyARegularFileOrALinkIsReplaced) {
  // A regular file and a link are replaced; the link's target stays as it was.
  std::ofstream(file("data_gcm")) << "old plot\n";
  std::ofstream(file("target")) << "kept\n";
  fs::create_symlink(file("target"), file("out_gcm"));
  for (const char* name : {"data_gcm", "out_gcm"}) {
    TextFile f;
    f.create(file(name));
    f.line("new");
    f.close();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file(name)))) << name;
    EXPECT_EQ(read(name), "new\n") << name;
  }
  EXPECT_EQ(read("target"), "kept\n");

  // Anything else in the way stops before anything is removed or written.
  fs::create_directory(file("empty"));
  fs::create_directories(file("full/inside"));
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* what;
  };
  for (const Case& c :
       {Case{"empty", "a directory"}, Case{"full", "a directory"}, Case{"pipe", "not a regular file"}}) {
    const std::string path = file(c.name);
    const std::string want = " *** Error: cannot create file " + path + ": " + c.what + " of that name is in the way\n";
    try {
      check_replaceable(path);
      ADD_FAILURE() << c.name;
    } catch (const Fatal& e) {
      EXPECT_EQ(e.joined(), want);
    }
    TextFile f;
    try {
      f.create(path);
      ADD_FAILURE() << c.name;
    } catch (const Fatal& e) {
      EXPECT_EQ(e.joined(), want);
    }
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(file("empty")));
  EXPECT_TRUE(fs::is_directory(file("full/inside")));
  EXPECT_NO_THROW(check_replaceable(file("missing")));
}

// The listing: a failed write to standard output ends the run with status 1,
// and the message goes to standard error as well since standard output is lost.
TEST(StandardOutput, AFullDeviceEndsTheRunWithStatusOne) {
  struct Case {
    const char* what;
    std::function<int()> body;
    bool full;
    int status;
    std::string out, err;
  };
  const std::string lost = " *** Error: cannot write standard output: No space left on device\n";
  const std::vector<Case> cases = {
      {"a short listing lost at the end",
       [] {
         listing_line(" a line");
         return 0;
       },
       true, 1, "", lost},
      {"a long listing lost on the way",
       [] {
         for (int k = 0; k < 100000; ++k) listing_line(" a line of the listing");
         return 0;
       },
       true, 1, "", lost},
      {"output written by other means",
       [] {
         std::fputs("text\n", stdout);
         return 0;
       },
       true, 1, "", lost},
      {"a fatal error with standard output lost",
       [] {
         listing_line(" a line");
         throw Fatal({"", " *** Error: something else"});
         return 0;
       },
       true, 1, "", "\n *** Error: something else\n"},
      {"a fatal error",
       [] {
         throw Fatal(" *** Error: something else");
         return 0;
       },
       false, 1, " *** Error: something else\n", ""},
      {"a good run",
       [] {
         listing_line(" a line");
         return 0;
       },
       false, 0, " a line\n", ""},
  };
  for (const auto& c : cases) {
    const auto r = run_in_child([&] { return run_guarded(c.body); }, ChildOptions::full_stdout(c.full));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

}  // namespace
}  // namespace vantor
