// Tests of the panel's other-source rules: storm-filter files, CCC, CRU, DCCC and ECCC.
#include "panel/other_sources.h"

#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sources/ccc_file_writer.h"
#include "sources/cru_file_writer.h"
#include "fields/fake_fetch.h"
#include "support/temp_dir.h"
#include "text/fatal.h"
#include "text/number_format.h"
#include "support/read_value.h"

namespace vantor {
namespace {

using test::write_ccc_file;

class OtherSourcesTest : public ::testing::Test {
 protected:
  // Members are built in their declaration order, and the initializer list follows it. The readers
  // are therefore built from cat only after setup has filled it.
  OtherSourcesTest()
      : fields(cat, fetch, summary), ccc(cat), cru(cat.site, map), other(cat, fields, ccc, cru) {}

  // Runs before the members above it are used: directories, slots, the mask.
  struct Setup {
    // Creates the storm-filter and climatology directories, including the two run directories and
    // Cru, and names every CCC slot.
    explicit Setup(OtherSourcesTest& t) {
      t.cat.site.stormfilter_dir = t.dir.file("storm");
      t.cat.site.climatology_dir = t.dir.file("clim");
      std::filesystem::create_directories(t.dir.file("storm/Runpresa"));
      std::filesystem::create_directories(t.dir.file("storm/Run34m2a"));
      std::filesystem::create_directories(t.dir.file("clim/Cru"));
      std::filesystem::create_directories(t.dir.file("ccc"));
      for (int s = 1; s <= kSlots; ++s) {
        const std::string n = std::to_string(s);
        // Slot s gets the path ccc/r plus s padded to three digits (slot 12 is ccc/r012); ccc_file
        // then appends _code.mon.
        t.cat.slot(s) = t.dir.file("ccc/r" + std::string(3 - n.size(), '0') + n);
      }
    }
  };

  // A read, taken as the panel takes it; false when the name selects no other source.
  bool obtain(std::string_view name, int iper, int irun, int level) {
    // A name outside the other sources gives no value, and arr, imap, cunits, nlon and nlat stay
    // untouched. Otherwise the flag is kept in vmiss and test::take fills the outputs.
    const std::optional<FieldValue> v = other.obtain({Name8(name), iper, irun, level}, {imap, cunits, nlon, nlat});
    if (!v) return false;
    vmiss = v->flag;
    test::take(*v, arr.data(), imap, cunits, nlon, nlat, source);
    return true;
  }
  // i is the 1-based longitude and j the 1-based latitude row, with kStdLon points to a row.
  // at(96, 48) is the last point, index 4607.
  double at(int i, int j) const { return arr[static_cast<std::size_t>(i - 1 + kStdLon * (j - 1))]; }
  std::string ccc_file(int slot, const std::string& code) const { return cat.slot(slot).str() + "_" + code + ".mon"; }
  // Gives the lines of the Fatal the call throws, or {"no error"} when it throws nothing.
  std::vector<std::string> message(const std::function<void()>& call) {
    try {
      call();
    } catch (const Fatal& f) {
      return f.lines;
    }
    return {"no error"};
  }
  // A storm-filter file: a first line, then 4608 values eight to a line, 10 columns each.
  void write_storm(const std::string& path, const std::function<std::string(int)>& field) {
    // With 4608 values written eight to a line, the file has this title line plus 576 value lines,
    // 577 lines in all.
    std::string text = "storm-filtered 500 mb height variance\n";
    for (int k = 0; k < kStdPoints; ++k) {
      text += field(k);
      if (k % 8 == 7) text += '\n';
    }
    std::ofstream(path) << text;
  }

  test::TempDir dir;
  RunCatalogue cat;
  // Declared after dir and cat and before fetch and the readers, so its constructor runs as soon
  // as the paths it sets can be built.
  Setup setup{*this};
  testing::FakeFetch fetch;
  TextFile summary;
  OverlayMap map;
  FieldCatalogue fields;
  CccReader ccc;
  CruReader cru;
  OtherSources other;

  Field arr{}, z1{}, z2{};
  LandMask imap{};
  Units30 cunits;
  int nlon = 0, nlat = 0;
  SourceDescription source;  // what the source called its field
  double vmiss = kMissing;
};

TEST_F(OtherSourcesTest, OtherNamesAreLeftToTheRestOfTheDispatch) {
  for (const char* name : {"TS", "SDTS", "ZTS", "S", "CC_GT", "CR", "DCC", "ECC_GT", "ASCII", "LMASK", "TSTMOD"}) {
    EXPECT_FALSE(obtain(name, 1, 1, 1)) << name;
  }
  EXPECT_TRUE(fetch.calls.empty());
}

TEST_F(OtherSourcesTest, StormFilterFilesOfBothRunsAndSeasons) {
  LandMask mask{};
  // A mask of 0, 1 and 2 in turn shows that obtain returns the mask fetched for LMASK.
  for (int k = 0; k < kStdPoints; ++k) mask[static_cast<std::size_t>(k)] = k % 3;
  fetch.set_mask(mask);
  fetch.set("LMASK", 1.0, "frac");
  // Fields without a decimal point have three implied decimals.
  write_storm(dir.file("storm/Runpresa/stormfilt.pres.djf.dat"), [](int k) { return fmt_int(k, 10); });
  write_storm(dir.file("storm/Run34m2a/stormfilt.34m2a.jja.dat"),
              [](int k) { return k == 0 ? std::string("    -1.500") : k == 1 ? std::string("   2.5E+01") : fmt_int(7, 10); });
  write_storm(dir.file("storm/Runpresa/stormfilt.pres"), [](int) { return std::string("        42"); });

  // Values other than 96 x 48 show that a storm-filter read resets the grid.
  nlon = 1;
  nlat = 1;
  // MOD selects Runpresa and DJF selects the .djf.dat file. The mask is fetched once for run 2 at
  // period 1 and level 1, whatever period and level were asked for.
  ASSERT_TRUE(obtain("STMODDJF", 4, 2, 5));
  EXPECT_EQ(other.storm_file(), dir.file("storm/Runpresa/stormfilt.pres.djf.dat"));
  ASSERT_EQ(fetch.calls.size(), 1u);
  EXPECT_EQ(fetch.calls[0].name, "LMASK");
  EXPECT_EQ(fetch.calls[0].iper, 1);
  EXPECT_EQ(fetch.calls[0].irun, 2);
  EXPECT_EQ(fetch.calls[0].lev, 1);
  EXPECT_EQ(imap, mask);
  EXPECT_EQ(nlon, 96);
  EXPECT_EQ(nlat, 48);
  EXPECT_EQ(cunits.view(), Units30("m").view());
  EXPECT_EQ(at(1, 1), 0.0);
  EXPECT_EQ(at(2, 1), 0.001);
  // Value k with three implied decimals is k / 1000, so the last point, k = 4607, is 4.607.
  EXPECT_EQ(at(96, 48), 4.607);

  ASSERT_TRUE(obtain("ST34AJJA", 7, 1, 1));
  EXPECT_EQ(other.storm_file(), dir.file("storm/Run34m2a/stormfilt.34m2a.jja.dat"));
  EXPECT_EQ(at(1, 1), -1.5);
  EXPECT_EQ(at(2, 1), 25.0);
  EXPECT_EQ(at(3, 1), 0.007);

  // ANN adds no suffix, so the plain stormfilt.pres file is read; its 42 everywhere becomes 0.042.
  ASSERT_TRUE(obtain("STMODANN", 0, 1, 1));  // no season suffix
  EXPECT_EQ(other.storm_file(), dir.file("storm/Runpresa/stormfilt.pres"));
  EXPECT_EQ(at(50, 20), 0.042);
}

TEST_F(OtherSourcesTest, StormFilterMessages) {
  fetch.set("LMASK", 1.0);
  EXPECT_EQ(message([&] { obtain("STXYZDJF", 1, 1, 1); }),
            std::vector<std::string>{" ** Error: unknown storm-filter run XYZ in field name STXYZDJF"});
  EXPECT_EQ(message([&] { obtain("ST", 1, 1, 1); }),
            std::vector<std::string>{" ** Error: unknown storm-filter run     in field name ST"});
  const std::string djf = dir.file("storm/Runpresa/stormfilt.pres.djf.dat");
  EXPECT_EQ(message([&] { obtain("STMODDJF", 1, 1, 1); }),
            (std::vector<std::string>{"", "*** Error (dopanel): file not found: " + djf}));
  std::ofstream(djf) << "first line\n         1         2\n";
  EXPECT_EQ(message([&] { obtain("STMODDJF", 1, 1, 1); }),
            std::vector<std::string>{"*** Error (dopanel): file ends after line 2 before its 4608 values: " + djf});
  std::ofstream(djf) << "first line\n         1     2.x.3\n";
  EXPECT_EQ(message([&] { obtain("STMODDJF", 1, 1, 1); }),
            std::vector<std::string>{"*** Error (dopanel): not a number in columns 11-20 of line 2 of file " + djf});
}

// A line too many or too few shifts every later value: the file is read to
// its end, and past its 577 lines only blank lines may follow.
TEST_F(OtherSourcesTest, StormFilterFileHoldsExactlyItsValues) {
  fetch.set("LMASK", 1.0);
  const std::string djf = dir.file("storm/Runpresa/stormfilt.pres.djf.dat");
  // Value k is k / 8 with implied decimals, so every value on a data line is that line's index
  // among the data lines, divided by 1000; the last line holds 0.575.
  write_storm(djf, [](int k) { return fmt_int(k / 8, 10); });  // line n + 2 holds the value n / 1000
  std::vector<std::string> lines;
  {
    std::ifstream in(djf);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 577u);
  const auto text = [](const std::vector<std::string>& ls, const std::string& tail = "") {
    std::string t;
    for (const auto& l : ls) t += l + "\n";
    return t + tail;
  };
  auto duplicated = lines;
  duplicated.insert(duplicated.begin() + 100, lines[100]);
  auto missing = lines;
  missing.erase(missing.begin() + 100);
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"duplicated line", text(duplicated), {"*** Error (dopanel): line 578 of file " + djf + " lies past its 4608 values"}},
      {"missing line", text(missing), {"*** Error (dopanel): file ends after line 576 before its 4608 values: " + djf}},
      {"text after blank lines", text(lines, "\n  \nend\n"),
       {"*** Error (dopanel): line 580 of file " + djf + " lies past its 4608 values"}},
      {"trailing blank lines", text(lines, "\n   \n\t\n"), {}},
      {"no newline after the last line", text(lines).substr(0, text(lines).size() - 1), {}},
  };
  for (const auto& c : cases) {
    // Binary mode with truncation writes exactly these bytes, including a text that lacks its
    // final newline.
    std::ofstream(djf, std::ios::binary | std::ios::trunc) << c.text;
    if (c.error.empty()) {
      ASSERT_TRUE(obtain("STMODDJF", 1, 1, 1)) << c.what;
      EXPECT_EQ(at(96, 48), 0.575) << c.what;
    } else {
      EXPECT_EQ(message([&] { obtain("STMODDJF", 1, 1, 1); }), c.error) << c.what;
    }
  }
}

TEST_F(OtherSourcesTest, CccAndCruRules) {
  // Kelvin values 273.16 + m + i, read for period 0, come out in degrees Celsius: the mean over
  // months 1 to 12 (6.5) plus 4 at column 4 gives 10.5.
  write_ccc_file(ccc_file(12, "gt"), {}, [](int m, int, int i, int) { return 273.16 + m + i; });
  ASSERT_TRUE(obtain("CCC_GT", 0, 12, 3));
  EXPECT_NEAR(at(4, 9), 10.5, 1e-9);
  EXPECT_EQ(cunits.view(), Units30("@S@o@N@C").view());
  EXPECT_EQ(source.title.view(), Title80("CCCGCMr012-r012").view());
  // The one-level file gives level 1, although level 3 was asked for.
  EXPECT_EQ(other.level(), 1);
  EXPECT_EQ(vmiss, kMissing);

  // CRU values are in tenths: 10 * m for month 3 gives 3.0.
  test::write_cru_file(dir.file("clim/Cru/ctmp8190.dat"), [](int m, int, int) { return 10 * m; });
  source.level_values.assign(10, 500.0);  // as a ten-level read before says
  // Both the grid and the ten preset level values are to be replaced by the climatology's own.
  nlon = 128;
  nlat = 64;
  ASSERT_TRUE(obtain("CRU_TOBS", 3, 12, 4));
  EXPECT_NEAR(at(1, 1), 3.0, 1e-9);
  EXPECT_EQ(vmiss, -200.0);
  // The climatology replaces the other model's ten levels by its one.
  EXPECT_EQ(source.levels(), 1);
  EXPECT_EQ(source.level_value(1), 1000.0);
  EXPECT_EQ(source.samples(), 12);
  EXPECT_FALSE(source.calendar_periods);
  EXPECT_EQ(nlon, 96);
  EXPECT_EQ(nlat, 48);
  EXPECT_EQ(source.title.view(), Title80("1981 to 1990").view());
  // With LSEAS3 set, the same file gives 5.0 for period 1 instead of the first month's 1.0.
  cat.LSEAS3 = 1;
  ASSERT_TRUE(obtain("CRU_TOBS", 1, 12, 4));
  EXPECT_NEAR(at(1, 1), 5.0, 1e-9);

  EXPECT_EQ(message([&] { obtain("CRU_TMP", 1, 1, 1); }),
            std::vector<std::string>{" *** Error (getcru): unknown field name TMP "});
  cat.LSEAS3 = 0;
  // Level 0 on a ten-level file selects level 10, so 273.16 + 10 gives 10.0 degrees Celsius.
  write_ccc_file(ccc_file(3, "te"), {.months = 1, .levels = 10}, [](int, int l, int, int) { return 273.16 + l; });
  ASSERT_TRUE(obtain("CCC_TE", 1, 3, 0));
  EXPECT_EQ(other.level(), 10);
  EXPECT_NEAR(at(1, 1), 10.0, 1e-9);
}

TEST_F(OtherSourcesTest, ModelMinusObservation) {
  // CCC precipitation 5.0 mm/day; observed 2.0 mm/day except no data south of about 30 S.
  write_ccc_file(ccc_file(1, "pr"), {}, [](int, int, int, int) { return 5.0; });
  // The observation's -9999 rows come out as the flag -200. Elsewhere its 20 tenths (2.0) are
  // subtracted from the model's 5.0, giving 3.0.
  test::write_cru_file(dir.file("clim/Cru/cpre8190.dat"), [](int, int, int j) { return j <= 120 ? -9999 : 20; });
  ASSERT_TRUE(obtain("DCCC_PR", 7, 1, 1));
  EXPECT_EQ(vmiss, -200.0);
  EXPECT_EQ(at(10, 3), -200.0);
  EXPECT_NEAR(at(10, 40), 3.0, 1e-9);
  EXPECT_EQ(cunits.view(), Units30("mm/day").view());
  EXPECT_EQ(source.title.view(), Title80("CCCGCM - CRUOBS").view());

  test::write_cru_file(dir.file("clim/Cru/ctmp8190.dat"), [](int, int, int) { return 150; });
  write_ccc_file(ccc_file(1, "gt"), {.months = 1}, [](int, int, int, int) { return 273.16 + 20.0; });
  write_ccc_file(ccc_file(1, "te"), {.months = 1, .levels = 10}, [](int, int l, int, int) { return 273.16 + 20.0 + l; });
  ASSERT_TRUE(obtain("DCCC_GT", 1, 1, 1));
  // Surface temperature 20.0 minus the observed 150 tenths (15.0). TE at level 4 gives 24.0, minus
  // the same 15.0.
  EXPECT_NEAR(at(50, 30), 20.0 - 15.0, 1e-9);
  ASSERT_TRUE(obtain("DCCC_TE", 1, 1, 4));
  EXPECT_NEAR(at(50, 30), 24.0 - 15.0, 1e-9);
  EXPECT_EQ(cunits.view(), Units30("@S@o@N@C").view());

  write_ccc_file(ccc_file(1, "qe"), {.months = 1, .levels = 10}, [](int, int, int, int) { return 0.001; });
  // DCCC has no rule for QE, so obtain throws even though the QE file exists.
  EXPECT_EQ(message([&] { obtain("DCCC_QE", 1, 1, 1); }),
            std::vector<std::string>{" ** Error: unknown variable name DCCC_QE "});
}

TEST_F(OtherSourcesTest, RunMinusCompanionRun) {
  for (int s : {1, 2, 3, 11, 12, 13}) {
    // Slot s holds 273.16 + s * m, so every point of a read is s times the month number in degrees
    // Celsius.
    write_ccc_file(ccc_file(s, "gt"), {.months = 2}, [s](int m, int, int, int) { return 273.16 + s * m; });
  }
  ASSERT_TRUE(obtain("ECCC_GT", 2, 12, 1));
  // Run 12 minus its companion, slot 2, at month 2: 2 * 12 - 2 * 2 = 20.
  EXPECT_NEAR(at(7, 7), 2.0 * (12 - 2), 1e-9);
  EXPECT_EQ(source.title.view(), Title80("CCCGCMr012-r012 minus CCCGCMr002-r002").view());
  EXPECT_EQ(cunits.view(), Units30("@S@o@N@C").view());

  // At month 1 the ensemble of slots 11 to 13 means 12, and slots 1 to 3 mean 2, leaving 10.
  ASSERT_TRUE(obtain("ECCC_GT", 1, -13, 1));  // slots 11..13 minus slots 1..3
  EXPECT_NEAR(at(7, 7), 12.0 - 2.0, 1e-9);
  EXPECT_EQ(source.title.view(), Title80("CCCGCMr011-r013 minus CCCGCMr001-r003").view());

  // These runs have no slot ten below them, so each read fails with an error naming the run.
  for (int run : {0, 5, 10, -5, -10}) {
    EXPECT_EQ(message([&] { obtain("ECCC_GT", 1, run, 1); }),
              std::vector<std::string>{" ** Error: no companion run ten slots below run " + std::to_string(run) +
                                       " for ECCC_GT"})
        << run;
  }
}

}  // namespace
}  // namespace vantor
