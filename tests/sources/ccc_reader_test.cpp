// Tests of readfielccc: file names, records, months, ensembles, levels, conversions, titles, messages.
#include "sources/ccc_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ccc_file_writer.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using test::CccFileShape;
using test::write_ccc_file;

// Every slot points at ccc/run<s> in the temporary directory; the mask starts at -1 and the units
// at "keep" so tests can see whether a read changed them.
class CccReaderTest : public ::testing::Test {
 protected:
  // ccc holds cat, which is declared before it and so is built first; moving the members would
  // hand the reader an unbuilt catalogue.
  CccReaderTest() : ccc(cat) {
    for (int s = 1; s <= kSlots; ++s) cat.slot(s) = dir.file("ccc/run" + std::to_string(s));
    std::filesystem::create_directories(dir.file("ccc"));
    imap.fill(-1);
    cunits = "keep";
  }
  // The file the reader opens for a slot and a field code: the slot's path, "_", the code, ".mon".
  std::string file(int slot, const std::string& code) { return cat.slot(slot).str() + "_" + code + ".mon"; }

  // A read, taken as the panel takes it: the field, and the units, land-sea
  // codes and description where the value gives them.
  void read(std::string_view code, int iper, int irun, int level) {
    // The field is copied whole; units and mask are taken only when the value carries them, so
    // earlier units and mask survive reads that give none.
    last = ccc.readfielccc(code, {Name8("CCC"), iper, irun, level});
    std::copy(last.field.begin(), last.field.end(), field.begin());
    nlon = last.nlon;
    nlat = last.nlat;
    if (last.units) cunits = *last.units;
    if (last.mask) std::copy(last.mask->begin(), last.mask->end(), imap.begin());
    // take replaces the description: the first test shows earlier level values and model kind do
    // not survive it.
    source.take(last.source);
  }
  // Value at (i, j) of the result.
  double at(int i, int j) const { return field[static_cast<std::size_t>(i - 1 + kStdLon * (j - 1))]; }

  test::TempDir dir;
  RunCatalogue cat;
  CccReader ccc;
  Field field{};
  LandMask imap{};
  Units30 cunits;
  int nlon = 0, nlat = 0;
  FieldValue last;
  SourceDescription source;
};

TEST_F(CccReaderTest, AnnualMeanOfTemperatureWithUnitsLevelsAndTitle) {
  // Renaming slot 3 makes file(3, "gt") the file written next.
  cat.slot(3) = dir.file("ccc/ctl");
  // Month m holds 273.16 + m + i + 100 j at point (i, j).
  write_ccc_file(dir.file("ccc/ctl_gt.mon"), {}, [](int m, int, int i, int j) { return 273.16 + m + i + 100 * j; });
  source.level_values.assign(5, 850.0);  // what an earlier read said
  source.model_kind = "CCM";
  // Level 7 of a one-level file falls back to level 1, which the source describes as 1000.
  read("gt", 0, 3, 7);
  EXPECT_EQ(nlon, 96);
  EXPECT_EQ(nlat, 48);
  EXPECT_EQ(last.status, FetchStatus::ok);
  EXPECT_EQ(ccc.level(), 1);
  EXPECT_EQ(source.levels(), 1);
  EXPECT_EQ(source.level_value(1), 1000.0);
  EXPECT_EQ(source.samples(), 12);
  // The twelve months are the samples; the second ends at 59.
  EXPECT_EQ(source.sample_end[1], 59.0);
  EXPECT_FALSE(source.calendar_periods);
  EXPECT_TRUE(source.model_kind.blank());
  EXPECT_EQ(source.files, std::vector<std::string>{file(3, "gt")});
  EXPECT_EQ(cunits.view(), Units30("@S@o@N@C").view());
  EXPECT_EQ(source.title.view(), Title80("CCCGCM/ctl-/ctl").view());
  // Mean month 6.5; the values were written with six significant digits.
  EXPECT_NEAR(at(1, 1), 6.5 + 1 + 100, 1e-9);
  EXPECT_NEAR(at(96, 48), 6.5 + 96 + 4800, 2e-9);
  EXPECT_NEAR(at(5, 20), 6.5 + 5 + 2000, 1e-9);
}

TEST_F(CccReaderTest, SeasonAcrossTheYearEndReadsToDecember) {
  write_ccc_file(file(1, "pr"), {}, [](int m, int, int, int) { return 10.0 * m; });
  cat.LSEAS3 = 1;
  // With seasons on, period p averages months p - 1, p and p + 1, wrapping at the year's end:
  // period 1 gives (120 + 10 + 20) / 3 = 50. The code's case does not matter.
  read("PR", 1, 1, 1);
  EXPECT_NEAR(at(10, 10), (120.0 + 10.0 + 20.0) / 3, 1e-12);
  EXPECT_EQ(cunits.view(), Units30("mm/day").view());
  read("pr", 12, 1, 1);
  EXPECT_NEAR(at(10, 10), (110.0 + 120.0 + 10.0) / 3, 1e-12);
  cat.LSEAS3 = 0;
  // With seasons off, period 12 is December alone.
  read("pr", 12, 1, 1);
  EXPECT_NEAR(at(10, 10), 120.0, 1e-12);
  read("pr", 13, 1, 1);  // above 12: the whole year
  // Period 13 gives the mean of 10, 20, ..., 120, which is 65.
  EXPECT_NEAR(at(10, 10), 65.0, 1e-12);

  // A file without December cannot give January's season.
  write_ccc_file(file(2, "pr"), {.months = 11}, [](int m, int, int, int) { return 10.0 * m; });
  cat.LSEAS3 = 1;
  // The season of period 1 needs December, which the eleven-month file lacks.
  EXPECT_THROW(read("pr", 1, 2, 1), Fatal);
  cat.LSEAS3 = 0;
  read("pr", 11, 2, 1);  // later months are never read
  EXPECT_NEAR(at(1, 1), 110.0, 1e-12);
}

TEST_F(CccReaderTest, EnsembleReadsItsGroupAndNamesFirstAndLastSlot) {
  cat.slot(11) = dir.file("ccc/aaa1");
  cat.slot(12) = dir.file("ccc/bbb2");
  cat.slot(13) = dir.file("ccc/ccc3");
  for (int s = 11; s <= 13; ++s) {
    write_ccc_file(file(s, "ps"), {}, [s](int m, int, int, int) { return 1000.0 + s + m; });
  }
  // Run -13 averages slots 11 to 13: (11 + 12 + 13) / 3 = 12 plus the annual 6.5 of the months.
  read("ps", 0, -13, 1);
  EXPECT_NEAR(at(7, 7), 1000.0 + 12 + 6.5, 1e-9);  // mean of 3 x 12 maps
  EXPECT_EQ(source.title.view(), Title80("CCCGCMaaa1-ccc3").view());
  EXPECT_EQ(cunits.view(), Units30("mb").view());
  cat.LSEAS3 = 1;
  // Run -12 takes slots 11 and 12 (mean 11.5); the season of period 2 takes months 1 to 3 (mean
  // 2).
  read("ps", 2, -12, 1);  // slots 11, 12; months 1, 2, 3
  EXPECT_NEAR(at(7, 7), 1000.0 + 11.5 + 2, 1e-9);
  EXPECT_EQ(source.title.view(), Title80("CCCGCMaaa1-bbb2").view());
  // A missing member stops the run, naming its file.
  try {
    // Slot 14 has no file, so the ensemble stops there; missing files give a blank line first,
    // then the message.
    read("ps", 0, -14, 1);
    FAIL();
  } catch (const Fatal& f) {
    EXPECT_EQ(f.lines, (std::vector<std::string>{"", "*** Error (dopanel): file not found: " + file(14, "ps")}));
  }
}

TEST_F(CccReaderTest, TenLevelFieldsTakeEveryMonthFromItsOwnRecords) {
  // Month m, level l holds 273.16 + 100 m + l.
  write_ccc_file(file(4, "te"), {.levels = 10}, [](int m, int l, int, int) { return 273.16 + 100.0 * m + l; });
  struct Case {
    int iper, level, used;
    double expect;
  };
  // Each case is {period, asked level, level used, value}: level 0 and levels above 10 use level
  // 10, levels below 1 use level 1, and the year's mean is 650 + l once 273.16 is removed; month 2
  // at level 3 is 200 + 3.
  for (const Case& c : std::vector<Case>{{0, 0, 10, 650.0 + 10},
                                         {0, 3, 3, 650.0 + 3},
                                         {2, 3, 3, 203.0},
                                         {12, 1, 1, 1201.0},
                                         {7, 11, 10, 710.0},
                                         {5, -2, 1, 501.0},
                                         {3, 10, 10, 310.0}}) {
    read("TE", c.iper, 4, c.level);
    EXPECT_EQ(ccc.level(), c.used) << c.iper << " " << c.level;
    EXPECT_NEAR(at(3, 4), c.expect, 1e-9) << c.iper << " " << c.level;
  }
  EXPECT_EQ(source.levels(), 10);
  // The level values are 1000 times each level's eta: 12 for level 1, 980 for level 10.
  EXPECT_EQ(source.level_value(1), 0.012 * 1000.0);  // the title shows 1000 x eta
  EXPECT_EQ(source.level_value(10), 0.98 * 1000.0);
  EXPECT_EQ(source.samples(), 12);
}

TEST_F(CccReaderTest, ConversionsByCode) {
  // The reader divides "to" by 9.80616, so column i reads back as 1000 i, in metres.
  write_ccc_file(file(5, "to"), {}, [](int, int, int i, int) { return 1000.0 * i * 9.80616; });
  read("to", 4, 5, 1);
  EXPECT_NEAR(at(1, 1), 1000.0, 1e-9);
  EXPECT_NEAR(at(50, 1), 50000.0, 1e-7);
  EXPECT_EQ(cunits.view(), Units30("m").view());

  for (const char* code : {"qe", "ue", "ve", "xx"}) {
    // One month of ten levels each, holding 0.25 l at level l.
    write_ccc_file(file(5, code), {.months = 1, .levels = 10}, [](int, int l, int, int) { return 0.25 * l; });
  }
  cunits = "before";
  // An unknown code is read unconverted (level 4 gives 1.0) and leaves the units as they were.
  read("xx", 1, 5, 4);
  EXPECT_EQ(at(2, 2), 1.0);
  EXPECT_EQ(cunits.view(), Units30("before").view());
  EXPECT_EQ(source.levels(), 10);
  // qe is not converted either (level 2 gives 0.5), but it sets its own units; ue and ve in any
  // case set m/s.
  read("qe", 1, 5, 2);
  EXPECT_EQ(at(2, 2), 0.5);
  EXPECT_EQ(cunits.view(), Units30("kg/kg").view());
  read("Ue", 1, 5, 1);
  EXPECT_EQ(cunits.view(), Units30("m/s").view());
  read("VE", 1, 5, 1);
  EXPECT_EQ(cunits.view(), Units30("m/s").view());
}

TEST_F(CccReaderTest, GroundCoverSetsTheLandMaskOnlyOnTheFirstRead) {
  // Columns: -1 land, 0 and 2 not land, -3 left alone; halves round away from zero.
  const auto gc = [](int, int, int i, int) {
    switch (i % 5) {
      case 0: return -1.0;
      case 1: return 0.0;
      case 2: return 2.0;
      case 3: return -3.0;
      default: return -0.5;  // rounds to -1: land
    }
  };
  write_ccc_file(file(6, "gc"), {}, gc);
  // -1 reads as 1, 0 and 2 read as 0, -3 stays; the mask takes the same codes, checked on row 3.
  read("gc", 0, 6, 1);
  EXPECT_EQ(cunits.view(), Units30("flag").view());
  const double expect[5] = {1.0, 0.0, 0.0, -3.0, 1.0};
  const int mask[5] = {1, 0, 0, -3, 1};
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(at(i, 3), expect[i % 5]) << i;
    EXPECT_EQ(imap[static_cast<std::size_t>(i - 1 + 2 * kStdLon)], mask[i % 5]) << i;
  }
  imap.fill(9);
  // A second gc read through the same reader still converts the field but leaves the mask as
  // filled.
  read("gc", 1, 6, 1);
  EXPECT_EQ(at(5, 1), 1.0);
  for (int v : imap) ASSERT_EQ(v, 9);
  // Other codes never touch the mask.
  write_ccc_file(file(6, "gt"), {.months = 1}, [](int, int, int, int) { return 273.16; });
  read("gt", 1, 6, 1);
  for (int v : imap) ASSERT_EQ(v, 9);
}

TEST_F(CccReaderTest, RecordsOf97ColumnsAndValuesWithoutExponent) {
  write_ccc_file(file(7, "ps"), {.months = 2, .nx = 97}, [](int m, int, int i, int j) {
    // Column 97 holds -1e6 and must be ignored; only columns 1 to 96 of each row are kept.
    return i == 97 ? -1.0e6 : 1.0 * m * i + j;
  });
  read("ps", 2, 7, 1);
  // Month 2 holds 2i + j: 240 at (96, 48) and 3 at (1, 1).
  EXPECT_EQ(at(96, 48), 2.0 * 96 + 48);
  EXPECT_EQ(at(1, 1), 3.0);

  // A hand-written file: a value field without an exponent is its digits
  // divided by 10; one with a point but no exponent reads as written.
  std::string text = test::ccc_header("GRID", 1, "  PS", 1, 96, 48, 0, 1) + "\n";
  for (int k = 0; k < 96 * 48; ++k) {
    text += k == 0 ? "       10132" : k == 1 ? "      1013.2" : k == 2 ? "  -2.5000E-1" : " 1.00000E+00";
    if (k % 6 == 5) text += '\n';
  }
  // Slot 8 keeps its default path, so this file is file(8, "ps").
  std::ofstream(file(8, "ps")) << text;
  read("ps", 1, 8, 1);
  EXPECT_EQ(at(1, 1), 1013.2);
  EXPECT_EQ(at(2, 1), 1013.2);
  EXPECT_EQ(at(3, 1), -0.25);
  EXPECT_EQ(at(4, 1), 1.0);
}

TEST(CccValue, FieldForms) {
  struct Case {
    const char* text;
    bool ok;
    double v;
  };
  // Digits without an exponent are divided by 10, an exponent may follow without E or use D, blank
  // fields read as 0, blanks inside a field are skipped, and letters or a trailing character fail.
  for (const Case& c : std::vector<Case>{{" 2.73150E+02", true, 273.15},
                                         {"-1.00000E-05", true, -1.0e-5},
                                         {"       12345", true, 1234.5},
                                         {"     -2731  ", true, -273.1},
                                         {"  12345E+02 ", true, 123450.0},
                                         {" 1.50000D+01", true, 15.0},
                                         {"  1.5-3     ", true, 0.0015},
                                         {"            ", true, 0.0},
                                         {"  2 . 5E+0 1", true, 25.0},
                                         {"   abc      ", false, 0.0},
                                         {" 1.0E+02x   ", false, 0.0}}) {
    // v starts at -7, so a success that left v unset would show.
    double v = -7.0;
    EXPECT_EQ(parse_ccc_value(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    }
  }
}

// A file is checked whole when opened, whatever month is asked for: a line
// too many or too few in any record, or text after the last record, stops
// the read.
TEST_F(CccReaderTest, FileHoldsWholeRecordsThenBlankLinesOnly) {
  const std::string name = file(4, "pr");
  // Twelve records of 769 lines: one header and 768 lines of six values.
  write_ccc_file(name, {}, [](int m, int, int, int) { return 1.0 * m; });
  std::vector<std::string> lines;
  {
    std::ifstream in(name);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 12u * 769u);
  const auto text = [](const std::vector<std::string>& ls, const std::string& tail = "") {
    std::string t;
    for (const auto& l : ls) t += l + "\n";
    return t + tail;
  };
  auto duplicated = lines;  // a value line of January twice
  duplicated.insert(duplicated.begin() + 100, lines[100]);
  auto missing = lines;  // a value line of December left out
  missing.erase(missing.begin() + 9000);
  const std::string in_file = " of file " + name;
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"duplicated line", text(duplicated),
       "*** Error (readfielccc): header word 2 is not a number in line 770" + in_file},
      {"missing line", text(missing), "*** Error (readfielccc): file ends inside a record in line 9227" + in_file},
      {"text after a blank line", text(lines, "\n" + lines[0] + "\n"),
       "*** Error (readfielccc): line 9230" + in_file + " follows a blank line after the last record"},
      {"trailing blank lines", text(lines, "\n   \n\t\n"), ""},
      {"no newline after the last line", text(lines).substr(0, text(lines).size() - 1), ""},
  };
  for (const auto& c : cases) {
    // Binary and truncating, so the text is the whole file exactly, including a missing final
    // newline.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << c.text;
    std::string error;
    try {
      read("pr", 1, 4, 1);
    } catch (const Fatal& f) {
      error = f.joined();
    }
    // joined() ends every line with a newline, hence the one appended to the expected message.
    EXPECT_EQ(error, c.error.empty() ? "" : c.error + "\n") << c.what;
    if (c.error.empty()) {
      // An accepted file gives January's value, 1.
      EXPECT_NEAR(at(7, 7), 1.0, 1e-9) << c.what;
    }
  }
}

TEST_F(CccReaderTest, Messages) {
  // Returns the lines of a Fatal thrown by the call, or {"no error"} when the call returns.
  const auto message = [&](auto&& call) -> std::vector<std::string> {
    try {
      call();
    } catch (const Fatal& f) {
      return f.lines;
    }
    return {"no error"};
  };
  cat.slot(9) = dir.file("ccc/nine");
  // A missing file gives a blank line and a dopanel message; the format errors below give one
  // readfielccc line.
  EXPECT_EQ(message([&] { read("GT", 1, 9, 1); }),
            (std::vector<std::string>{"", "*** Error (dopanel): file not found: " + dir.file("ccc/nine_gt.mon")}));
  EXPECT_EQ(message([&] { read("G ", 1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): field code \"G \" is not two letters or digits"});
  EXPECT_EQ(message([&] { read("g/", 1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): field code \"g/\" is not two letters or digits"});
  // Run 0 and runs 101 and -101 name no slot.
  EXPECT_EQ(message([&] { read("gt", 1, 0, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): run 0 names no catalogue slot"});
  EXPECT_EQ(message([&] { read("gt", 1, 101, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): run 101 names no catalogue slot"});
  EXPECT_EQ(message([&] { read("gt", 1, -101, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): run -101 names no catalogue slot"});
  EXPECT_EQ(message([&] { read("gt", -1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): period -1 is not 0 or a month"});

  // An empty slot names the run and the slot, never a file name built from a blank path.
  for (int s = 11; s <= 13; ++s) write_ccc_file(file(s, "ps"), {}, [](int, int, int, int) { return 1.0; });
  // Empty slots 9, 14 and 21 must each be reported as empty, for single runs and ensembles alike.
  cat.slot(9) = "";
  cat.slot(14) = "";
  cat.slot(21) = "";
  const std::string empty = " is empty (no path in the run catalogue or vantor.site), so it has no file for field ";
  const struct {
    const char* code;
    int run;
    std::string error;
  } empty_slots[] = {
      {"GT", 9, "*** Error (dopanel): CCC read of run 9: catalogue slot 9" + empty + "gt"},
      {"ps", -15, "*** Error (dopanel): CCC read of run -15: catalogue slot 14" + empty + "ps"},  // a gap in the ensemble
      {"TE", -21, "*** Error (dopanel): CCC read of run -21: catalogue slot 21" + empty + "te"},
  };
  for (const auto& c : empty_slots) {
    EXPECT_EQ(message([&] { read(c.code, 1, c.run, 1); }), (std::vector<std::string>{"", c.error})) << c.run;
  }
  cat.slot(9) = dir.file("ccc/nine");

  const std::string name = file(9, "gt");
  write_ccc_file(name, {.months = 2}, [](int, int, int, int) { return 1.0; });
  EXPECT_EQ(message([&] { read("gt", 3, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): file ends before a record header after line 1538 of file " +
                                     name});
  std::filesystem::resize_file(name, 71 + 10 * 73);  // the header and ten value lines
  EXPECT_EQ(message([&] { read("gt", 1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): file ends inside a record in line 11 of file " + name});
  // Period 2 fails at the same line as period 1, because the file is checked whole when opened.
  EXPECT_EQ(message([&] { read("gt", 2, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): file ends inside a record in line 11 of file " + name});

  // A whole record whose second line holds a bad value.
  std::string text = test::ccc_header("GRID", 1, "  GT", 1, 96, 48, 0, 1) + "\n" +
                     " 1.00000E+00 1.00000E+00 1.0000#E+00\n";
  for (int n = 2; n <= 96 * 48 / 6; ++n) text += std::string(6, ' ') + "\n";
  std::ofstream(name) << text;
  EXPECT_EQ(message([&] { read("gt", 1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): value 3 is not a number in line 2 of file " + name});
  std::string head = test::ccc_header("GRID", 1, "  GT", 1, 96, 48, 0, 1);
  // Columns 40 to 49 hold word 6, the row count; "4x" is not a number.
  head.replace(40, 10, "        4x");
  std::ofstream(name) << head << "\n";
  EXPECT_EQ(message([&] { read("gt", 1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): header word 6 is not a number in line 1 of file " + name});
  // 98 columns exceed the 97 a row may hold.
  std::ofstream(name) << test::ccc_header("GRID", 1, "  GT", 1, 98, 48, 0, 1) << "\n";
  EXPECT_EQ(message([&] { read("gt", 1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): record of 98 x 48 values exceeds 97 x 48 in line 1 of file " +
                                     name});
  // A record smaller than 96 x 48 is rejected, naming its month and level.
  write_ccc_file(name, {.months = 1, .nx = 64, .ny = 32}, [](int, int, int, int) { return 1.0; });
  EXPECT_EQ(message([&] { read("gt", 1, 9, 1); }),
            std::vector<std::string>{"*** Error (readfielccc): record of month 1, level 1 holds 64 x 32 values, fewer "
                                     "than 96 x 48, in file " + name});
}

}  // namespace
}  // namespace vantor
