// A history file opened from bytes in memory: what opening it yields, its header check, and a reader that
// reads changed bytes after closing its files.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "history/history_file.h"
#include "history_rig.h"
#include "support/history_writer.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor {
namespace {

using test::HistoryDesc;

std::vector<std::uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one readfile call gave.
struct Opened {
  int nlon = 0, nlat = 0;
  SourceDescription description;  // of the open file
  std::unique_ptr<LandMask> imap = std::make_unique<LandMask>();
  std::string title;
  std::string error;  // the message of a refused file
};

class MemoryOpen : public test::HistoryRig {
 protected:
  void SetUp() override {
    HistoryRig::SetUp();
    file = slot_file(1);
  }
  // Opens slot 1 from the disk, or from `bytes` under the same name.
  Opened open(const std::vector<std::uint8_t>* bytes) {
    Opened o;
    o.imap->fill(7);
    HistoryFileAccess access(cat);
    if (bytes) access.read_from_memory(file, *bytes);
    try {
      test::open_run(access, 1, *o.imap, o.nlon, o.nlat);
      o.title = std::string(access.title().view());
      o.description = access.current()->description;
    } catch (const Fatal& f) {
      o.error = f.joined();
    }
    access.close_all();
    return o;
  }

  std::string file;  // the netCDF file of slot 1
};

// Every header item that opening fills is the same whether the file is read
// from the disk or from its bytes in memory.
TEST_F(MemoryOpen, OpeningFromMemoryGivesWhatOpeningTheFileGives) {
  struct Case {
    const char* what;
    HistoryDesc desc;
  };
  HistoryDesc standard;
  standard.times = test::monthly_times();
  standard.title = std::string("land\tsurface\x01", 14);
  standard.vars.push_back({"LMASK", std::nullopt, [](int i, int j, int, int) { return (i + j) % 4 - 0.6; }});
  HistoryDesc atmosphere;
  atmosphere.levels = {1000, 850, 500};
  atmosphere.vars.push_back({"ORO", std::nullopt, [](int i, int, int, int) { return i % 3; }});
  HistoryDesc narrow;
  narrow.nlon = 48;
  narrow.nlat = 40;
  narrow.times = {15, 45, 75};
  narrow.unlimited_time = true;
  narrow.vars.push_back({"TS", "K", [](int i, int j, int, int t) { return 270.0 + i + j + t; }});
  HistoryDesc wide;
  wide.nlon = 192;
  wide.nlat = 96;
  wide.format = NC_64BIT_OFFSET;
  const std::vector<Case> cases = {
      {"96 x 48 with LMASK", standard}, {"96 x 48 with ORO", atmosphere}, {"48 x 40", narrow}, {"192 x 96", wide}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_history(file, c.desc);
    const std::vector<std::uint8_t> bytes = bytes_of(file);
    const Opened disk = open(nullptr);
    const Opened mem = open(&bytes);
    ASSERT_EQ(disk.error, "");
    ASSERT_EQ(mem.error, "");
    EXPECT_EQ(mem.nlon, disk.nlon);
    EXPECT_EQ(mem.nlat, disk.nlat);
    EXPECT_EQ(mem.description.title.view(), disk.description.title.view());
    EXPECT_EQ(mem.description.model_kind.view(), disk.description.model_kind.view());
    EXPECT_EQ(mem.description.level_values, disk.description.level_values);
    EXPECT_EQ(mem.description.sample_begin, disk.description.sample_begin);
    EXPECT_EQ(mem.description.sample_end, disk.description.sample_end);
    EXPECT_EQ(mem.description.calendar_periods, disk.description.calendar_periods);
    EXPECT_EQ(mem.description.files, disk.description.files);
    EXPECT_EQ(*mem.imap, *disk.imap);
    EXPECT_EQ(mem.title, disk.title);
  }
}

// A damaged file is refused with the same message from memory as from the
// disk: the header check sees the bytes, not a file that is not there.
TEST_F(MemoryOpen, DamagedBytesAreRefusedAsTheDamagedFileIs) {
  HistoryDesc d;
  d.times = test::monthly_times();
  d.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }});
  d.vars.push_back({"TS", "K", [](int, int, int, int t) { return 280.0 + t; }});
  test::write_history(file, d);
  const std::vector<std::uint8_t> whole = bytes_of(file);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> streaming = whole;
  streaming[4] = streaming[5] = streaming[6] = streaming[7] = 0xff;
  std::vector<std::uint8_t> unknown_version = whole;
  unknown_version[3] = 3;
  const std::vector<Case> cases = {
      {"cut in its data", {whole.begin(), whole.end() - 100}},
      {"cut in its header", {whole.begin(), whole.begin() + 40}},
      {"unknown version", unknown_version},
      {"not netCDF at all", {'n', 'o', 't', ' ', 'n', 'e', 't', 'C', 'D', 'F'}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    const Opened disk = open(nullptr);
    const Opened mem = open(&c.bytes);
    EXPECT_NE(disk.error, "");
    if (c.bytes.empty()) {
      // The library names the error of an empty block otherwise than that of an empty file.
      EXPECT_NE(mem.error, "");
    } else {
      EXPECT_EQ(mem.error, disk.error);
    }
  }
}

// The bytes stand for the named file only: other runs' files are read from
// the disk, and the named one needs no file on the disk.
TEST_F(MemoryOpen, OnlyTheNamedFileIsReadFromMemory) {
  const auto ts = [](int, int, int, int) { return 280.0; };
  HistoryDesc one;
  one.nlon = 48;
  one.nlat = 40;
  one.vars.push_back({"TS", "K", ts});
  test::write_history(file, one);
  const std::vector<std::uint8_t> bytes = bytes_of(file);
  std::remove(file.c_str());
  HistoryDesc two;
  two.nlon = 64;
  two.nlat = 32;
  two.vars.push_back({"TS", "K", ts});
  test::write_history(slot_file(2), two);

  HistoryFileAccess access(cat);
  access.read_from_memory(file, bytes);
  test::open_run(access, 2, *imap, nlon, nlat);
  EXPECT_EQ(nlon, 64);
  test::open_run(access, 1, *imap, nlon, nlat);
  EXPECT_EQ(nlon, 48);
  EXPECT_EQ(access.opens(), 2);
  access.close_all();
  access.read_from_memory("", {});
  try {
    test::open_run(access, 1, *imap, nlon, nlat);
    FAIL() << "no error";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.lines, (std::vector<std::string>{"", "*** Error: history file " + cat.slot(1).str() + "[.nc] not found"}));
  }
}

// After its files are closed, a reader reads a file afresh: nothing read
// from the file before (slices, packing) stands in for the file now there.
class ReopenedReader : public test::FetchRig {};

TEST_F(ReopenedReader, ReadsTheFileAsItIsWhenItIsOpenedAgain) {
  const std::string name = slot_file(1);
  // TS stored as short integers with a scale factor.
  const auto history = [&](double stored, double scale) {
    HistoryDesc d;
    d.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }});
    d.vars.push_back({"TS", "K", [stored](int, int, int, int) { return stored; }, test::Shape::Surface, NC_SHORT,
                      {{"scale_factor", NC_FLOAT, {scale}}}});
    test::write_history(name, d);
    return bytes_of(name);
  };
  const std::vector<std::uint8_t> first = history(300.0, 1.0);
  const std::vector<std::uint8_t> second = history(250.0, 0.5);
  std::remove(name.c_str());
  // What a reader that never saw the first file makes of the second.
  double expected = 0.0;
  {
    HistoryReader fresh(cat, *map);
    fresh.files().read_from_memory(name, second);
    test::take(fresh.readfiel2({Name8("TS"), 1, 1, 1}), field->data(), *imap, units, nlon, nlat, source);
    expected = at(0);
  }

  reader->files().read_from_memory(name, first);
  fetch("TS", 1, 1);
  const double before = at(0);
  reader->close_all();
  reader->files().read_from_memory(name, second);
  fetch("TS", 1, 1);
  EXPECT_NE(before, expected);
  EXPECT_EQ(at(0), expected);
}

}  // namespace
}  // namespace vantor
