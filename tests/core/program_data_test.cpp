// Where the programs look for the data files they read at run time: beside
// themselves in the build tree, below their prefix when installed, and last
// in the source tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/program_data.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

TEST(ProgramData, BuildTreeThenInstallationThenSources) {
  const std::string installed = installed_data_from_program_dir();
  const std::vector<std::string> expected = {
      "/opt/v/bin/data/mask.txt", (fs::path("/opt/v/bin/" + installed) / "mask.txt").lexically_normal().string(),
      "/src/v/data/mask.txt"};
  EXPECT_EQ(program_data_candidates("/opt/v/bin", "mask.txt", "/src/v/data"), expected);
  // Without a source tree, the first two alone.
  EXPECT_EQ(program_data_candidates("/opt/v/bin", "mask.txt", ""),
            std::vector<std::string>(expected.begin(), expected.begin() + 2));
}

// The installed data directory is named relative to the programs, so that a
// prefix moved as a whole still finds its data.
TEST(ProgramData, InstalledDirectoryIsRelativeToThePrograms) {
  const std::string installed = installed_data_from_program_dir();
  ASSERT_FALSE(installed.empty());
  EXPECT_NE(installed[0], '/') << installed;
  EXPECT_EQ(installed.rfind("/vantor"), installed.size() - 7) << installed;
  // The usual layout, bin/ and share/ side by side, names no "..".
  if (installed == "../share/vantor") {
    EXPECT_EQ(program_data_candidates("/opt/v/bin", "m.txt", "")[1], "/opt/v/share/vantor/m.txt");
  }
}

class ProgramDataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantor-program-data-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The test program lies in the build tree with no data/ beside it: the
// source copy is what remains.
TEST_F(ProgramDataFiles, FallsBackToTheSourceTreeAndSkipsWhatIsNoFile) {
  const std::string name = "vantor-test-only-" + std::to_string(::getpid()) + ".txt";
  EXPECT_EQ(find_program_data(name, dir.string()), "");
  fs::create_directory(dir / name);  // a directory of that name is no data file
  EXPECT_EQ(find_program_data(name, dir.string()), "");
  fs::remove(dir / name);
  std::ofstream(dir / name) << "x\n";
  EXPECT_EQ(find_program_data(name, dir.string()), (dir / name).string());
  EXPECT_EQ(find_program_data(name, ""), "");
}

}  // namespace
}  // namespace vantor
