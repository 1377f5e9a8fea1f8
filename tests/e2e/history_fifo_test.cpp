// A history file, a file of a run's pattern or a land mask file that is a
// FIFO is refused by name: its open would wait for a writer for ever. Run
// through the built program under a time limit, so that a run that waits
// fails instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_rig.h"
#include "support/cmip_file.h"

namespace vantor::e2e {
namespace {

class HistoryFifo : public E2eRun {};

TEST_F(HistoryFifo, IsRefusedNamingItWithoutWaiting) {
  std::filesystem::create_directories(dir.path() / "runs");
  const std::string cmip = dir.file("runs/cmip.nc");
  test::write_cmip_file(cmip, {{"tas", "K", [](int, int) { return 280.0; }}});
  const std::string pipe = dir.file("runs/pipe.nc"), mask = dir.file("runs/mask.nc");
  const std::string chunk = dir.file("runs/chunk_b.nc");
  for (const std::string& f : {pipe, mask, chunk}) ASSERT_EQ(mkfifo(f.c_str(), 0600), 0) << f;
  struct Case {
    const char* what;
    std::string site;  // the slot's lines
    std::string says;  // the listing's error line
  };
  const std::vector<Case> cases{
      {"the slot's history file", "slot.1 = " + dir.file("runs/pipe") + "\n",
       "*** Error: history file " + pipe + " is not a regular file (a FIFO)"},
      {"a file of the slot's pattern", "slot.1.files = " + dir.file("runs/chunk_*.nc") + "\n",
       "*** Error: history file " + chunk + " (of " + dir.file("runs/chunk_*.nc") +
           ") is not a regular file (a FIFO)"},
      {"the slot's land mask file", "slot.1 = " + dir.file("runs/cmip") + "\nslot.1.mask = " + mask + "\n",
       "*** Error: land mask file " + mask + " of slot 1 is not a regular file (a FIFO)"},
  };
  timeout_seconds = 30;
  for (const Case& c : cases) {
    extra_site = c.site;
    EXPECT_EQ(run("  pa\n" + panel_line(1, 1, 0, 0, 1, 1, 0, {"TS2"}) + "\n*\n"), 1) << c.what << "\n" << listing;
    EXPECT_NE(listing.find("\n" + c.says + "\n"), std::string::npos) << c.what << "\n" << listing;
  }
}

}  // namespace
}  // namespace vantor::e2e
