// The program's arguments: help and version answer and stop, anything else is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.h"

namespace vantor {
namespace {

std::string contents(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[512];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, got);
  return s;
}

struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer answer(std::vector<const char*> args, const char* revision = nullptr) {
  args.insert(args.begin(), "vantor");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Answer a;
  a.status = answer_command_line(static_cast<int>(args.size()), args.data(), "9.8.7", out, err, revision);
  a.out = contents(out);
  a.err = contents(err);
  std::fclose(out);
  std::fclose(err);
  return a;
}

TEST(CommandLine, NoArgumentsRunsAndSaysNothing) {
  const Answer a = answer({});
  EXPECT_FALSE(a.status.has_value());
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err, "");
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  for (const char* arg : {"--help", "-h"}) {
    const Answer a = answer({arg});
    EXPECT_EQ(a.status, 0) << arg;
    EXPECT_EQ(a.err, "") << arg;
    EXPECT_EQ(a.out.rfind("usage: vantor [--help | --version] < request\n", 0), 0u) << a.out;
    // What it reads, what it writes and where the documentation is.
    for (const char* word : {"standard input", "vantor.site", "data_gcm", "out_gcm", "data_icedrive_",
                             ".gcm.", "fort.111", "listing", "README.md"}) {
      EXPECT_NE(a.out.find(word), std::string::npos) << word;
    }
  }
  const Answer v = answer({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "vantor 9.8.7\n");
  EXPECT_EQ(v.err, "");
}

// A build from a checkout names its revision on a second line; the first
// line stays "vantor <version>", and a build that knows no revision (a
// release tarball without one) writes that line alone.
TEST(CommandLine, VersionNamesTheRevisionOnASecondLine) {
  const Answer v = answer({"--version"}, "v1.0.0-3-gabc1234-dirty");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "vantor 9.8.7\ngit revision v1.0.0-3-gabc1234-dirty\n");
  EXPECT_EQ(v.err, "");
  EXPECT_EQ(answer({"--version"}, "").out, "vantor 9.8.7\n");
  // The help says nothing of it.
  EXPECT_EQ(answer({"--help"}, "abc1234").out.find("abc1234"), std::string::npos);
}

TEST(CommandLine, AnyOtherArgumentIsRefusedByName) {
  struct Case {
    std::vector<const char*> args;
    const char* named;
  } cases[] = {
      {{"request.req"}, "request.req"},
      {{"--hlep"}, "--hlep"},
      {{"-"}, "-"},
      {{""}, ""},
      {{"--help", "extra"}, "extra"},
      {{"--version", "-x", "-y"}, "-x"},
  };
  for (const auto& c : cases) {
    const Answer a = answer(c.args);
    EXPECT_EQ(a.status, 2) << c.named;
    EXPECT_EQ(a.out, "") << c.named;
    EXPECT_EQ(a.err, std::string("vantor: unknown argument '") + c.named +
                         "'\nusage: vantor [--help | --version] < request\n");
  }
}

TEST(CommandLine, OneNoteOnlyWhenTheRequestComesFromATerminal) {
  std::FILE* err = std::tmpfile();
  std::FILE* file = std::tmpfile();
  note_terminal_request(file, err);
  EXPECT_EQ(contents(err), "");
  std::fclose(file);

  // A pseudo-terminal stands for the user's terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::FILE* tty = std::fopen(::ptsname(master), "r");
  ASSERT_NE(tty, nullptr);
  note_terminal_request(tty, err);
  const std::string note = contents(err);
  EXPECT_NE(note.find("reading the request from standard input"), std::string::npos) << note;
  EXPECT_EQ(note.find('\n'), note.size() - 1) << note;
  std::fclose(tty);
  ::close(master);
  std::fclose(err);
}

}  // namespace
}  // namespace vantor
