// End to end: every file a run writes is a new file of its own. A symbolic
// link planted at an output's name, or at the name of a scratch file, is
// replaced and never written through; every output, the converted history
// included, gets the mode the user's umask asks for.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_rig.h"
#include "sample/sample_set.h"
#include "support/text_lines.h"
#include "support/temp_dir.h"

namespace vantor::e2e {
namespace {

namespace fs = std::filesystem;

// The run stored only in the model's own form: converted on first use, beside it.
constexpr const char* kConverted = "Raw/PRES017.nc";

// A panel of run 1 for January (plot file, listing, data_gcm.nc, a driving-data
// file), PME (fort.111), the run in the model's own form, and the ASCII data set
// (twenty tables).
std::string request() {
  std::string r;
  for (const auto& l : {panel_line(1, 1, 1, 1, 1, 1, 0, {"TS"}), panel_line(1, 11, 0, 0, 1, 1, 0, {"PME"}),
                        panel_line(1, 43, 0, 0, 1, 1, 0, {"TS2"}), panel_line(1, 11, 1, 1, 1, 1, 0, {"ASCII"})}) {
    r += "  pa\n" + l + "\n*\n";
  }
  return r + "==========\n";
}

class NewOutputs : public SampleRunsTest {
 protected:

  // Runs the request in `job` under `umask`; returns the exit status.
  int run_in(const test::TempDir& job, const char* umask) {
    fs::copy_file(runs_->file("vantor.site"), job.file("vantor.site"), fs::copy_options::overwrite_existing);
    std::ofstream(job.file("request")) << request();
    const std::string cmd = std::string("umask ") + umask + " && cd '" + job.path().string() + "' && '" VANTOR_EXE
                            "' < request > listing 2> errors";
    const int st = std::system(cmd.c_str());
    EXPECT_EQ(test::read_file(job.path() / "errors"), "");
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  // The files of the job directory that the run wrote, by name.
  static std::map<std::string, std::string> outputs(const test::TempDir& job) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(job.path())) {
      const std::string n = e.path().filename().string();
      if (n != "vantor.site" && n != "request" && n != "errors" && n != "listing") m[n] = test::read_file(e.path());
    }
    return m;
  }

  static unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
  }
};

TEST_F(NewOutputs, LinksAreReplacedNotWrittenThroughAndModesFollowTheUmask) {
  // A run in an empty directory, umask 002: what it writes.
  const fs::path converted = runs_->path() / kConverted;
  fs::remove(converted);
  test::TempDir plain;
  ASSERT_EQ(run_in(plain, "002"), 0) << test::read_file(plain.path() / "listing");
  const auto written = outputs(plain);
  for (const char* f : {"data_gcm", "out_gcm", "data_gcm.nc", "fort.111", "data_icedrive_XXX", "grid.gcm.sample",
                        "v866.gcm.sample"}) {
    EXPECT_EQ(written.count(f), 1u) << f << " not written";
  }
  EXPECT_EQ(written.size(), 25u);
  for (const auto& [name, bytes] : written) EXPECT_EQ(mode_of(plain.path() / name), 0664u) << name;
  EXPECT_EQ(mode_of(converted), 0664u) << kConverted;

  // The same run, umask 022, with a link at every one of those names and at
  // the names of data_gcm.nc's scratch files, each pointing at a file of its
  // own elsewhere; and a link that points nowhere at the converted history's
  // name (so that the run converts the history again).
  test::TempDir job, victims;
  std::vector<std::string> planted;
  for (const auto& [name, bytes] : written) planted.push_back(name);
  planted.push_back("data_gcm.nc.part");
  planted.push_back("data_gcm.nc.part.values");
  for (const auto& name : planted) {
    std::ofstream(victims.file(name)) << "victim of " << name << "\n";
    fs::create_symlink(victims.file(name), job.file(name));
  }
  fs::remove(converted);
  const fs::path nowhere = victims.path() / "PRES017.nc";
  fs::create_symlink(nowhere, converted);
  ASSERT_EQ(run_in(job, "022"), 0) << test::read_file(job.path() / "listing");

  for (const auto& name : planted) {
    EXPECT_TRUE(test::read_file(victims.file(name)) == "victim of " + name + "\n") << "written through the link at " << name;
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(converted)));
  EXPECT_EQ(mode_of(converted), 0644u) << kConverted;
  EXPECT_FALSE(fs::exists(fs::symlink_status(job.path() / "data_gcm.nc.part")));
  for (const auto& [name, bytes] : written) {
    const fs::path p = job.path() / name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << name;
    EXPECT_EQ(mode_of(p), 0644u) << name;
    // The same content as without the links; data_gcm.nc carries the time of its run.
    if (name != "data_gcm.nc") {
      EXPECT_EQ(test::read_file(p), bytes) << name;
    } else {
      EXPECT_EQ(fs::file_size(p), bytes.size());
      int ncid = -1;
      EXPECT_EQ(nc_open(p.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
      if (ncid >= 0) nc_close(ncid);
    }
  }
  EXPECT_EQ(test::read_file(job.path() / "listing"), test::read_file(plain.path() / "listing"));
}

}  // namespace
}  // namespace vantor::e2e
