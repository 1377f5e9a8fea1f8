// The panel's own output files (fort.111, the driving-data files) when they
// cannot grow: every failed write, and a failure at the close, is a fatal
// error naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "panel/icedrive_output.h"
#include "panel/pme_dump.h"
#include "panel_rig.h"
#include "support/child_run.h"
#include "support/temp_dir.h"

namespace vantor::testing {
namespace {

using test::ChildOptions;
using test::run_in_child;

class PanelOutputFailures : public ::testing::Test {
 protected:
  PanelOutputFailures() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~PanelOutputFailures() override { std::filesystem::current_path(old_); }

  test::TempDir dir_;
  std::filesystem::path old_;
  Field arr{};
};

std::string too_large(const std::string& file) {
  return " *** Error: cannot write file " + file + ": File too large\n";
}

TEST_F(PanelOutputFailures, PmeDump) {
  arr.fill(61.798096);
  struct Case {
    const char* what;
    int fields;  // fields of 4608 values dumped (69696 bytes each)
    int points;  // values per field
    long long limit;
    int status;
  };
  for (const Case& c :
       {Case{"a field cut short", 1, kStdPoints, 61440, 99}, Case{"the second field", 2, kStdPoints, 69696, 99},
        Case{"one line, lost at the close", 1, 8, 100, 99}, Case{"one field that fits", 1, kStdPoints, 69696, 0}}) {
    const auto r = run_in_child(
        [&] {
          PmeDump pme;
          for (int k = 0; k < c.fields; ++k) pme.write(arr.data(), c.points);
          pme.close();
          return 0;
        },
        ChildOptions::limit(c.limit));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.fatal, c.status == 0 ? "" : too_large("fort.111")) << c.what;
  }
  EXPECT_EQ(read_lines("fort.111").size(), 576u);  // the last case
}

TEST_F(PanelOutputFailures, DrivingDataFiles) {
  arr.fill(2.5);
  const Units30 units("@S@o@N@C");
  // Months 1.. of field `name` on a grid of nlon x 48 (or 2 x 1); the file is
  // closed at the end when `close`, as the run closes what is still open.
  auto year = [&](const char* name, int nlon, int months, bool close) {
    return [&, name, nlon, months, close] {
      IceDriveOutput out;
      const int nlat = nlon == kStdLon ? kStdLat : 1;
      for (int p = 1; p <= months; ++p) out.monthly(Name8(name).view(), arr.data(), units, nlon, nlat, p);
      if (close) out.close();
      return 0;
    };
  };
  // Size of a small file whose maps all stay in the buffer.
  ASSERT_EQ(run_in_child(year("TS2_MAX", 2, 3, true)).status, 0);
  const auto small = static_cast<long long>(std::filesystem::file_size("data_icedrive_TMAX"));
  ASSERT_LT(small, 4096);

  struct Case {
    const char* what;
    const char* name;
    const char* file;
    int nlon, months;
    bool close;
    long long limit;
    int status;
  };
  const Case cases[] = {
      {"a month cut short", "TS2_MAX", "data_icedrive_TMAX", kStdLon, 12, true, 30000, 99},
      {"runoff is closed after its map", "RUNOFT", "data_icedrive_RU", kStdLon, 1, false, 20000, 99},
      {"a file left open before December, closed at the end", "TS2_MAX", "data_icedrive_TMAX", 2, 3, true, small - 1,
       99},
      {"the same file when it fits", "TS2_MAX", "data_icedrive_TMAX", 2, 3, true, small, 0},
  };
  for (const auto& c : cases) {
    const auto r = run_in_child(year(c.name, c.nlon, c.months, c.close), ChildOptions::limit(c.limit));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.fatal, c.status == 0 ? "" : too_large(c.file)) << c.what;
  }
}

}  // namespace
}  // namespace vantor::testing
