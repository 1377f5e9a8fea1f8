// New files where a link may stand: no way of making or changing an output
// writes through a symbolic link, and new files get the umask's mode.
#include "text/new_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "text/fatal.h"
#include "text/text_file.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

class NewFiles : public ::testing::Test {
 protected:
  NewFiles() {
    std::string t = (fs::temp_directory_path() / "vantor-new-file-XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~NewFiles() override { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A link at `name` to a file "target" holding "kept\n", and one at
  // `name`.dangling to a file that does not exist.
  void plant(const std::string& name) {
    std::ofstream(file("target")) << "kept\n";
    fs::create_symlink(file("target"), file(name));
    fs::create_symlink(file("missing"), file(name + ".dangling"));
  }

  fs::path dir;
};

TEST_F(NewFiles, NothingIsWrittenThroughALink) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> act;  // on the name of a link
    bool link_stays;
  };
  const std::vector<Case> cases = {
      {"a text file created",
       [](const std::string& p) {
         TextFile f;
         f.create(p);
         f.line("new");
         f.close();
         std::ifstream in(p);  // a file of its own in place of the link
         EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new\n");
       },
       false},
      {"a text file appended to",
       [](const std::string& p) {
         TextFile f;
         EXPECT_THROW(f.append(p), Fatal);
       },
       true},
      {"a new file created",
       [](const std::string& p) {
         errno = 0;
         EXPECT_EQ(create_new(p), -1);
         EXPECT_EQ(errno, EEXIST);
       },
       true},
      {"a file cut back", [](const std::string& p) { cut_back(p, 0); }, true},
      {"a file given its mode", [](const std::string& p) { EXPECT_FALSE(set_new_file_mode(p)); }, true},
  };
  for (const auto& c : cases) {
    for (const char* n : {"out", "out.dangling", "target"}) fs::remove(file(n));
    plant("out");
    for (const char* n : {"out", "out.dangling"}) {
      c.act(file(n));
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(file(n))), c.link_stays) << c.what << ": " << n;
    }
    EXPECT_EQ(read("target"), "kept\n") << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(file("missing")))) << c.what;
  }
}

TEST_F(NewFiles, NewFilesTakeTheUmasksMode) {
  const mode_t old = umask(022);
  for (const mode_t mask : {022, 002, 077}) {
    umask(mask);
    const std::string tag = std::to_string(mask);
    EXPECT_EQ(new_file_mode(), 0666 & ~mask);
    TextFile f;
    f.create(file("text" + tag));
    f.close();
    // A file another writer made 0600 (as mkstemp does), given the umask's mode.
    std::ofstream(file("made" + tag)) << "x";
    fs::permissions(file("made" + tag), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(set_new_file_mode(file("made" + tag)));
    for (const char* n : {"text", "made"}) {
      struct stat st {};
      ASSERT_EQ(stat(file(n + tag).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << n << " under umask " << std::oct << mask;
    }
  }
  umask(old);
}

TEST_F(NewFiles, ScratchFilesAndFreshNamesLeaveNothingBehind) {
  const int fd = unnamed_scratch(file("data.part.values"));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "values", 6), 6);
  close(fd);
  const std::string name = fresh_name(file("run.nc.tmp"));
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.rfind(file("run.nc.tmp"), 0), 0u);
  EXPECT_EQ(name.size(), file("run.nc.tmp").size() + 6);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_TRUE(fs::is_empty(dir));
  // A directory that cannot hold them: a failure, not a file elsewhere.
  EXPECT_EQ(unnamed_scratch(file("none/x")), -1);
  EXPECT_EQ(fresh_name(file("none/x")), "");
}

TEST_F(NewFiles, CutBackTakesBackTheEndOfARegularFile) {
  std::ofstream(file("plot")) << "panel\nend\n";
  cut_back(file("plot"), 6);
  EXPECT_EQ(read("plot"), "panel\n");
  cut_back(file("plot"), 100);  // never longer
  EXPECT_EQ(read("plot"), "panel\n");
  cut_back(file("none"), 0);  // nothing there: nothing made
  EXPECT_FALSE(fs::exists(file("none")));
}

}  // namespace
}  // namespace vantor
