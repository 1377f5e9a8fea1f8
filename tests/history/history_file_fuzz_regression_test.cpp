// Inputs found by fuzzing the history open: each is refused with one message, never a crash.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/run_catalogue.h"
#include "history/history_file.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor {
namespace {

// A 64-bit-offset header: dimensions lon 192, lat 2, time 1; variables
// time(time) float and TS(time, lat, lon) with a "units" attribute and type
// code 12, which only the CDF-5 format knows. The netCDF library divides by
// its element size of 0 while opening it.
const unsigned char kUnknownVariableType[] = {
    0x43, 0x44, 0x46, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
    0x00, 0x03, 0x6c, 0x6f, 0x6e, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x03, 0x6c, 0x61, 0x74, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x74, 0x69, 0x6d, 0x65, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04,
    0x74, 0x69, 0x6d, 0x65, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xb8,
    0x00, 0x00, 0x00, 0x02, 0x54, 0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05,
    0x75, 0x6e, 0x69, 0x74, 0x73, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05};

class HistoryFuzzRegression : public ::testing::Test {
 protected:
  void SetUp() override {
    SiteConfig site;
    site.run_dir = dir.path().string();
    init_catalogue(cat, site);
    cat.slot(1) = dir.file("run1");
  }
  void write(const unsigned char* data, std::size_t n) {
    std::ofstream(dir.file("run1.nc"), std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(n));
  }

  test::TempDir dir;
  RunCatalogue cat;
  std::unique_ptr<LandMask> imap = std::make_unique<LandMask>();
  int nlon = 0, nlat = 0;
};

TEST_F(HistoryFuzzRegression, VariableOfATypeTheFormatDoesNotKnowIsRefusedBeforeTheLibraryOpensIt) {
  write(kUnknownVariableType, sizeof kUnknownVariableType);
  HistoryFileAccess access(cat);
  try {
    test::open_run(access, 1, *imap, nlon, nlat);
    FAIL() << "no error";
  } catch (const Fatal& f) {
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[1].rfind("*** Error: history file " + dir.file("run1.nc") + ": its header cannot be read: ", 0),
              0u)
        << f.lines[1];
    EXPECT_NE(f.lines[1].find("has a type (12) that format 2 does not know"), std::string::npos) << f.lines[1];
  }
  EXPECT_EQ(access.open_files(), 0);
}

TEST_F(HistoryFuzzRegression, HeadersOfKnownTypesAndOtherFilesAreLeftToOpen) {
  // Written by the library: every type code is one of the six.
  test::HistoryDesc d;
  d.nlon = 4;
  d.nlat = 3;
  d.levels = {1000, 500};
  d.title = "run";
  d.vars.push_back({"TS", "K", [](int, int, int, int) { return 1.0; }});
  d.vars.push_back({"T", std::nullopt, [](int, int, int, int) { return 2.0; }, test::Shape::Levels});
  test::write_history(dir.file("run1.nc"), d);
  HistoryFileAccess access(cat);
  EXPECT_NO_THROW(test::open_run(access, 1, *imap, nlon, nlat));
  // A file of another kind is the library's to refuse: one message, no crash.
  const unsigned char hdf[] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
  write(hdf, sizeof hdf);
  access.close_all();
  try {
    test::open_run(access, 1, *imap, nlon, nlat);
    FAIL() << "no error";
  } catch (const Fatal& f) {
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[1].rfind("*** Error: history file " + dir.file("run1.nc") + " cannot be opened: ", 0), 0u)
        << f.lines[1];
  }
}

}  // namespace
}  // namespace vantor
