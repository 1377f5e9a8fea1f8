// Tests of the land-sea mask file: the project's copy, locating it, and faulty files.
#include "plot/land_mask_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plot_fixture.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor::plot {
namespace {

// An empty argument asks locate_land_mask for the installed copy; an empty path means it was not
// found.
TEST(LandMask, TheInstalledMaskIsFoundAndReads) {
  const std::string path = locate_land_mask("");
  ASSERT_FALSE(path.empty());
  auto m = std::make_unique<LandMask96>();
  read_land_mask(path, *m);
  ASSERT_TRUE(m->loaded);
  // Rows run south to north, columns east from longitude 0 (cell i centred at 3.75 (i - 0.5)).
  auto cell = [](double lon, double lat, int& i, int& j) {
    // Truncation picks the cell: longitude 20, latitude 20 gives i = 5 and j = 110 / 3.75 = 29.
    i = static_cast<int>(lon / 3.75);
    j = static_cast<int>((lat + 90.0) / 3.75);
  };
  int i, j;
  cell(0.5, -89.0, i, j);
  // Codes are stored row by row with 96 columns, index i + 96 j; code 2 is expected at the south
  // pole cell.
  EXPECT_EQ(m->code[static_cast<std::size_t>(i + 96 * j)], 2) << "Antarctic ice";
  cell(20.0, 20.0, i, j);
  EXPECT_TRUE(m->land(i, j)) << "Sahara";
  cell(180.0, 0.0, i, j);
  EXPECT_FALSE(m->land(i, j)) << "Pacific";
  cell(260.0, 40.0, i, j);
  EXPECT_TRUE(m->land(i, j)) << "North America";
  // Any nonzero code counts as land; 4608 is 96 * 48 cells, so land must cover between a fifth and
  // a half of them.
  int land = 0;
  for (auto c : m->code) land += c != 0;
  EXPECT_GT(land, 4608 / 5);
  EXPECT_LT(land, 4608 / 2);
}

TEST(LandMask, GivenFileMustExist) {
  EXPECT_THROW(locate_land_mask("/nonexistent/mask.txt"), Fatal);
}

TEST(LandMask, FaultsNameTheLine) {
  const std::string good_row(96, '0');
  // A row of 95 digits, a digit 3, and a single row where 48 are expected must each throw Fatal
  // with that message part.
  const std::pair<std::string, const char*> cases[] = {
      {"# c\n" + good_row.substr(1) + "\n", "line 2: a row must hold 96 digits"},
      {"# c\n" + good_row.substr(1) + "3\n", "line 2: a code must be 0, 1 or 2"},
      {"# c\n" + good_row + "\n", ": 1 rows, 48 expected"},
  };
  vantor::test::TempDir dir;
  auto m = std::make_unique<LandMask96>();
  for (const auto& [text, part] : cases) {
    test::write_text(dir.file("m.txt"), text);
    try {
      read_land_mask(dir.file("m.txt"), *m);
      FAIL() << part;
    } catch (const Fatal& f) {
      EXPECT_NE(f.joined().find(part), std::string::npos) << f.joined();
    }
    // The mask is reused across cases, and each failed read must leave loaded false.
    EXPECT_FALSE(m->loaded);
  }
}

}  // namespace
}  // namespace vantor::plot
