// CRU files of another map size than 720 x 360 (the fuzz target's small maps), and reading a named file afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sources/cru_file.h"
#include "sources/cru_reader.h"
#include "support/temp_dir.h"
#include "text/arrays.h"
#include "text/fatal.h"
#include "text/number_format.h"
#include "support/read_value.h"

namespace vantor {
namespace {

constexpr CruLayout kSmall{8, 4};

// Writes a file of `layout`: two header lines, `months` maps (northernmost
// row first) of value(month, i, j), then the lines of `tail`.
template <class ValueFn>
void write_file(const std::string& path, CruLayout layout, ValueFn value, int months = 12,
                const std::string& tail = "") {
  std::string text = "CRU 0.5 degree climatology 1981-1990\nsmall maps\n";
  for (int m = 1; m <= months; ++m) {
    for (int j = layout.nlat; j >= 1; --j) {
      for (int i = 1; i <= layout.nlon; ++i) append_int(text, value(m, i, j), 5);
      text += '\n';
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text << tail;
}

int code(int m, int i, int j) { return m * 100 + j * 10 + i; }

std::string fatal_text(CruMonthlyFile& f, int mlast) {
  try {
    f.load(mlast);
  } catch (const Fatal& e) {
    return e.joined();
  }
  return "no error";
}

class CruLayoutTest : public ::testing::Test {
 protected:
  CruLayoutTest() { std::filesystem::create_directories(dir.file("Cru")); }
  std::string tmp() const { return dir.file("Cru/ctmp8190.dat"); }

  test::TempDir dir;
};

TEST_F(CruLayoutTest, MapsOfTheLayoutAreReadInFieldOrder) {
  for (const CruLayout layout : {kSmall, CruLayout{3, 5}, CruLayout{1, 1}}) {
    SCOPED_TRACE(std::to_string(layout.nlon) + " x " + std::to_string(layout.nlat));
    write_file(tmp(), layout, code);
    CruMonthlyFile f(layout);
    f.set_path(tmp());
    f.load(12);
    for (int m = 1; m <= 12; ++m) {
      for (int j = 1; j <= layout.nlat; ++j) {
        for (int i = 1; i <= layout.nlon; ++i) {
          ASSERT_EQ(f.month(m)[i - 1 + layout.nlon * (j - 1)], code(m, i, j)) << m << " " << i << " " << j;
        }
      }
    }
  }
}

// The file's line count is that of its layout: 2 + 12 x 4 lines for 8 x 4 maps.
TEST_F(CruLayoutTest, TheLayoutSetsTheLinesAFileMustHave) {
  struct Case {
    const char* what;
    int months;
    std::string tail;
    std::string message;  // empty: read without an error
  };
  const std::vector<Case> cases = {
      {"whole", 12, "", ""},
      {"blank lines after", 12, "\n\n", ""},
      {"a line too many", 12, "    1\n", "*** Error (getcru): line 51 of file " + tmp() + " lies past the twelve monthly maps\n"},
      {"three months", 3, "",
       "*** Error (getcru): file ends inside the map of month 4 after line 14 of file " + tmp() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(tmp(), kSmall, code, c.months, c.tail);
    CruMonthlyFile f(kSmall);
    f.set_path(tmp());
    EXPECT_EQ(fatal_text(f, 1), c.message.empty() ? "no error" : c.message);
  }
}

// Naming a file again drops the months parsed from it: they are read from
// the file as it is now. (Without that, the months parsed stay.)
TEST_F(CruLayoutTest, NamingTheFileAgainReadsItAfresh) {
  write_file(tmp(), kSmall, code);
  CruMonthlyFile f(kSmall);
  f.set_path(tmp());
  f.load(2);
  write_file(tmp(), kSmall, [](int m, int i, int j) { return -code(m, i, j); });
  f.load(2);
  EXPECT_EQ(f.month(2)[0], code(2, 1, 1));
  f.set_path(tmp());
  EXPECT_EQ(f.months_loaded(), 0);
  f.load(2);
  EXPECT_EQ(f.month(2)[0], -code(2, 1, 1));
}

TEST_F(CruLayoutTest, GetcruAveragesTheLayoutsCellsOntoTheStandardGrid) {
  SiteConfig site;
  site.climatology_dir = dir.path().string();
  OverlayMap map;
  CruReader cru(site, map, kSmall);
  auto field = std::make_unique<Field>();
  auto imap = std::make_unique<LandMask>();
  Units30 cunits;
  SourceDescription source;
  int nlon = 0, nlat = 0;
  const auto get = [&](int iper) {
    const FieldValue v = cru.getcru("TOBS", iper, 0);
    test::take(v, field->data(), *imap, cunits, nlon, nlat, source);
    return v.flag;
  };
  // July 25.3 everywhere but in the westernmost column, which has no data.
  write_file(tmp(), kSmall, [](int m, int i, int) { return i == 1 ? -9999 : m == 7 ? 253 : 10 * m; });
  EXPECT_EQ(get(7), kCruResultMissing);
  EXPECT_EQ(nlon, kStdLon);
  EXPECT_EQ(nlat, kStdLat);
  // The first fine column spans 0 to 45 degrees east: the first twelve
  // coarse columns (3.75 degrees each) lie in it, the thirteenth beyond it.
  for (int j = 1; j <= kStdLat; ++j) {
    EXPECT_EQ((*field)[static_cast<std::size_t>(kStdLon * (j - 1))], kCruResultMissing) << j;
    EXPECT_NEAR((*field)[static_cast<std::size_t>(12 + kStdLon * (j - 1))], 25.3, 1e-9) << j;
  }

  // The reader keeps what it parsed until told to forget it.
  write_file(tmp(), kSmall, [](int, int, int) { return 100; });
  get(7);
  EXPECT_NEAR((*field)[12], 25.3, 1e-9);
  cru.forget_files();
  get(7);
  EXPECT_NEAR((*field)[12], 10.0, 1e-9);
  EXPECT_NEAR((*field)[0], 10.0, 1e-9);
}

}  // namespace
}  // namespace vantor
