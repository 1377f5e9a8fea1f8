// History files that cannot pass as data: cut short, with a damaged header, or with a time axis that
// cannot weigh its samples.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "core/run_catalogue.h"
#include "history/classic_extent.h"
#include "history/history_file.h"
#include "history_rig.h"
#include "support/history_writer.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor {
namespace {

using test::HistoryDesc;
using test::Shape;

// Reads the whole file into memory, so the tests can search its stored values or patch bytes of
// its header and write it back.
std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Offset of the only place where the values v are stored (big-endian floats); -1 when not exactly one.
long long offset_of(const std::string& path, const std::vector<float>& v) {
  // Each float's four bytes go in last byte first, so the pattern has the big-endian order the
  // header says the file stores values in.
  std::vector<unsigned char> pat;
  for (float f : v) {
    unsigned char b[4];
    std::memcpy(b, &f, 4);
    for (int k = 3; k >= 0; --k) pat.push_back(b[k]);
  }
  const auto all = bytes_of(path);
  long long found = -1;
  // After each match the search goes on one byte further, so overlapping matches count too. A
  // second match returns -1 at once, which the callers' ASSERT_GT then refuses.
  for (auto it = all.begin(); (it = std::search(it, all.end(), pat.begin(), pat.end())) != all.end(); ++it) {
    if (found >= 0) return -1;
    found = it - all.begin();
  }
  return found;
}

long long size_of(const std::string& path) { return static_cast<long long>(std::filesystem::file_size(path)); }

// Shortens the file in place; a failed truncate fails the test at once rather than leaving a whole
// file that would pass.
void cut(const std::string& path, long long size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }

// Each test gets a fresh HistoryFileAccess over the rig's catalogue, so open files and what was
// read from them never carry over between tests.
class Damaged : public test::HistoryRig {
 protected:
  std::unique_ptr<HistoryFileAccess> access;

  void SetUp() override {
    HistoryRig::SetUp();
    // Built only after the rig's own setup, because it takes the catalogue that setup fills.
    access = std::make_unique<HistoryFileAccess>(cat);
  }
  // What the open file says of itself.
  const SourceDescription& opened() const { return access->current()->description; }
  // Writes the history file of slot s and gives its name.
  std::string write(int s, const HistoryDesc& d) {
    const std::string file = slot_file(s);
    test::write_history(file, d);
    return file;
  }
  // Turns a failed open into the joined Fatal text, and a good one into "no error", so each test
  // can compare the whole message with one EXPECT_EQ.
  std::string fatal_text(int s) {
    try {
      test::open_run(*access, s, *imap, nlon, nlat);
    } catch (const Fatal& f) {
      return f.joined();
    }
    return "no error";
  }
  // The exact message a truncated file gives: the size the header declares, then the size the file
  // has. It opens with a newline and the "*** Error:" mark.
  static std::string truncated(const std::string& file, long long declared, long long has) {
    return "\n*** Error: history file " + file + " is truncated: its header declares " + std::to_string(declared) +
           " bytes, the file has " + std::to_string(has) + "\n";
  }
};

// ORO and TS of the atmosphere-model file below: values that tell where they are stored.
double oro(int i, int j) { return (i * 7 + j) % 3 + 1e-5 * (i + 96 * j); }
// Every column, row and sample gives its own value, so a run of stored values can be found in the
// file. For example, ts(1, 1, 2) = 250 + 0.001 + 0.1 + 20 = 270.101.
double ts(int i, int j, int t) { return 250.0 + 0.001 * i + 0.1 * j + 10 * t; }

// An atmosphere-model file: "ORO" and "TS" over three samples.
HistoryDesc atmosphere(bool unlimited = false, int format = 0) {
  HistoryDesc d;
  d.times = {15.25, 45.25, 75.25};
  d.unlimited_time = unlimited;
  d.format = format;
  d.vars.push_back({"ORO", std::nullopt, [](int i, int j, int, int) { return oro(i, j); }, Shape::Fixed});
  d.vars.push_back({"TS", "K", [](int i, int j, int, int t) { return ts(i, j, t); }});
  return d;
}

// Each case cuts a fresh file a known distance past where some stored values begin. Opening it
// must then end the run, naming both the declared size and the size left.
TEST_F(Damaged, AFileCutShortEndsTheRunNamingBothSizes) {
  struct Case {
    const char* where;
    bool unlimited;
    std::function<long long(const std::string&)> at;  // where the stored values begin
    long long plus;                                   // length after the cut: at + plus
  };
  // Used with plus -1, so the cut leaves the file one byte short of its full size.
  const auto end = [](const std::string& f) { return size_of(f); };
  const std::vector<Case> cases = {
      {"inside a variable", false,
       [](const std::string& f) {
         const auto v = [](int i) { return static_cast<float>(ts(i, 1, 2)); };
         // TS values of columns 1 to 3, row 1, sample 2. The run must occur only once in the file,
         // or the offset is -1.
         return offset_of(f, {v(1), v(2), v(3)});  // TS, sample 2
       },
       1001},
      {"inside ORO", false,
       [](const std::string& f) {
         const auto v = [](int i) { return static_cast<float>(oro(i, 1)); };
         return offset_of(f, {v(1), v(2), v(3)});
       },
       50},
      {"inside the time values", false,
       [](const std::string& f) {
         // With plus 6, the cut keeps the first time value's 4 bytes and 2 bytes of the second,
         // ending inside the time values.
         return offset_of(f, {15.25f, 45.25f});
       },
       6},
      {"one byte short", false, end, -1},
      {"records cut to 90 %", true, [](const std::string& f) { return size_of(f) * 9 / 10; }, 0},
      {"one byte short of the last record", true, end, -1},
  };
  int s = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // Each case writes to its own slot, so no file that was cut or opened earlier is reused.
    ++s;
    const std::string file = write(s, atmosphere(c.unlimited));
    // The size is taken before the cut, because the error message must give the size the header
    // declares.
    const long long whole = size_of(file);
    const long long at = c.at(file);
    ASSERT_GT(at, 0);
    const long long left = at + c.plus;
    // Makes sure the cut really removes bytes; otherwise the case would test nothing.
    ASSERT_LT(left, whole);
    cut(file, left);
    EXPECT_EQ(fatal_text(s), truncated(file, whole, left));
    // A file refused as truncated must not stay in the pool.
    EXPECT_EQ(access->open_files(), 0);  // nothing of the damaged file stays open
  }
}

TEST_F(Damaged, WholeFilesOfEveryClassicVariantOpenAndCutOnesDoNot) {
  int s = 0;
  // Format 0 gives the plain classic file. The other two flags give the 64-bit-offset and CDF-5
  // variants, as nc_inq_format confirms below.
  for (int format : {0, NC_64BIT_OFFSET, NC_64BIT_DATA}) {
    for (bool unlimited : {false, true}) {
      SCOPED_TRACE("format " + std::to_string(format) + (unlimited ? ", records" : ""));
      const std::string file = write(++s, atmosphere(unlimited, format));
      int ncid = 0, fmt = 0;
      ASSERT_EQ(nc_open(file.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
      nc_inq_format(ncid, &fmt);
      nc_close(ncid);
      EXPECT_EQ(fmt, format == 0                 ? NC_FORMAT_CLASSIC
                     : format == NC_64BIT_OFFSET ? NC_FORMAT_64BIT_OFFSET
                                                 : NC_FORMAT_CDF5);
      ASSERT_EQ(fatal_text(s), "no error");
      EXPECT_EQ(nlon, 96);
      EXPECT_EQ(opened().samples(), 3);
      // oro(1, 1) = 8 % 3 + 0.00097 = 2.00097, and the first map entry reads 2.
      EXPECT_EQ((*imap)[0], 2);  // ORO at (1, 1)
      // Longer than declared is harmless; one byte short is not.
      const long long whole = size_of(file);
      // Appending bytes leaves the declared size unchanged, so a file longer than its header says
      // still opens.
      std::ofstream(file, std::ios::app | std::ios::binary) << "tail";
      // Closes the pooled file so the next open reads the file anew and checks its size again,
      // instead of reusing the open one.
      access->close_all();
      EXPECT_EQ(fatal_text(s), "no error");
      // Cuts to one byte below the size the header declares, not below the longer size with the
      // tail added.
      cut(file, whole - 1);
      access->close_all();
      EXPECT_EQ(fatal_text(s), truncated(file, whole, whole - 1));
    }
  }
}

// A file the pool closed for others and opens again must be as it was at its
// first open; after close_all nothing read from it is kept, and it reads anew.
TEST_F(Damaged, AFileChangedBeforeThePoolOpensItAgainIsFatalNamingIt) {
  const std::string first = write(1, atmosphere());
  // Writes one file more than the pool holds. Opening them all in order makes the pool close slot
  // 1 for the last one.
  for (int s = 2; s <= OpenFilePool::kFiles + 1; ++s) write(s, atmosphere());
  for (int s = 1; s <= OpenFilePool::kFiles + 1; ++s) test::open_run(*access, s, *imap, nlon, nlat);
  // Slot 1's file was the least recently used: closed for the last one.
  std::filesystem::last_write_time(first, std::filesystem::last_write_time(first) + std::chrono::seconds(10));
  EXPECT_EQ(fatal_text(1), "\n*** Error: history file " + first +
                               " changed while the run was read (it was modified); a history file must stay as it "
                               "is until the run ends\n");
  access->close_all();
  // After close_all nothing from the first open is kept, so the changed file opens as new.
  EXPECT_EQ(fatal_text(1), "no error");
}

// A netCDF-4 file is not a classic file, so no classic size check refuses it; the library opens
// it, and all three samples are seen.
TEST_F(Damaged, NetcdfFourFilesAreLeftToTheLibrary) {
  HistoryDesc d = atmosphere(false, NC_NETCDF4);
  const std::string file = write(1, d);
  EXPECT_EQ(fatal_text(1), "no error");
  EXPECT_EQ(opened().samples(), 3);
}

// Files written by hand: the extent of their records and the robustness of the header reader.
class Extent : public ::testing::Test {
 protected:
  test::TempDir dir;

  // Reads the header with a size that can be given, so a file can be treated as cut short without
  // truncating it on disk.
  ClassicExtent extent(const std::string& path, long long size = -1) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    const ClassicExtent x = read_classic_extent(fd, static_cast<std::uint64_t>(size < 0 ? size_of(path) : size));
    ::close(fd);
    return x;
  }
  // A file with record variables of three shorts each (six bytes, padded to eight when there are two).
  std::string short_records(const std::string& name, int nvars, int nrecs) {
    const std::string path = dir.file(name);
    test::NcBuilder f(path);
    const int dt = f.dim("time", NC_UNLIMITED), dx = f.dim("x", 3);
    std::vector<int> ids;
    for (int k = 0; k < nvars; ++k) ids.push_back(f.var("v" + std::to_string(k), NC_SHORT, {dt, dx}));
    for (int v : ids) {
      // Each record gets the values 7, 8, 9: three shorts, 6 bytes per variable per record.
      for (int r = 0; r < nrecs; ++r) f.values(v, {static_cast<std::size_t>(r), 0}, {1, 3}, {7, 8, 9});
    }
    f.close();
    return path;
  }
  void write_bytes(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

TEST_F(Extent, RecordsAndTheirPadding) {
  // One record variable: its records are packed, 6 bytes each, and the file ends with the last value.
  std::string one = short_records("one.nc", 1, 5);
  ClassicExtent x = extent(one);
  ASSERT_EQ(x.error, "");
  EXPECT_EQ(x.version, 1);
  EXPECT_TRUE(x.record_variables);
  EXPECT_EQ(x.needed, static_cast<std::uint64_t>(size_of(one)));
  // With one record variable nothing is padded: 5 records of 6 bytes need the header plus 30
  // bytes.
  EXPECT_EQ(x.needed, x.header_bytes + 5 * 6);
  // Two: records of 8 + 8 bytes; the padding after the very last value holds no data.
  std::string two = short_records("two.nc", 2, 5);
  x = extent(two);
  ASSERT_EQ(x.error, "");
  // With two variables each record is 8 + 8 = 16 bytes, but the last needs only 8 + 6 = 14. That
  // makes 64 + 14 = 78 bytes after the header, 2 fewer than the file holds.
  EXPECT_EQ(x.needed, x.header_bytes + 4 * 16 + 8 + 6);
  EXPECT_EQ(x.needed + 2, static_cast<std::uint64_t>(size_of(two)));
  cut(two, static_cast<long long>(x.needed));
  EXPECT_NO_THROW(check_classic_extent(two));
  int ncid = 0;
  short got[3] = {0, 0, 0};
  const size_t start[2] = {4, 0}, count[2] = {1, 3};
  ASSERT_EQ(nc_open(two.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
  // Variable id 1 is the second variable, "v1". Reading record 4 shows its last value is still
  // there after the padding was cut.
  ASSERT_EQ(nc_get_vara_short(ncid, 1, start, count, got), NC_NOERR);
  nc_close(ncid);
  EXPECT_EQ(got[2], 9);
  // One byte fewer cuts into the last value, and the check must refuse that.
  cut(two, static_cast<long long>(x.needed) - 1);
  try {
    check_classic_extent(two);
    ADD_FAILURE() << "a cut into the last value passed";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.joined(), "\n*** Error: history file " + two + " is truncated: its header declares " +
                              std::to_string(x.needed) + " bytes, the file has " + std::to_string(x.needed - 1) + "\n");
  }
  // No records yet: only the header is needed.
  x = extent(short_records("none.nc", 2, 0));
  // With no records written, the file needs nothing beyond its header.
  EXPECT_EQ(x.needed, x.header_bytes);
}

TEST_F(Extent, TheStreamingRecordCountIsNotReadAsData) {
  const std::string path = short_records("stream.nc", 1, 5);
  auto b = bytes_of(path);
  // Bytes 4 to 7 follow the four-byte magic and hold the record count. Setting them all to ones
  // marks that count as streaming.
  for (int k = 4; k < 8; ++k) b[static_cast<size_t>(k)] = 0xFF;
  write_bytes(path, b);
  const ClassicExtent x = extent(path);
  ASSERT_EQ(x.error, "");
  EXPECT_TRUE(x.streaming);
  // A streaming count adds no records to the size needed, yet the check still refuses the file.
  EXPECT_EQ(x.needed, x.header_bytes);
  try {
    check_classic_extent(path);
    ADD_FAILURE() << "a streaming record count passed";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.joined(), "\n*** Error: history file " + path +
                              ": its header leaves the number of records open (streaming), which cannot be read\n");
  }
}

TEST_F(Extent, EveryCutInsideTheHeaderIsReportedNotRead) {
  // For each classic variant, every size shorter than the header must give a reason; none may be
  // read as a header.
  for (int format : {0, NC_64BIT_OFFSET, NC_64BIT_DATA}) {
    HistoryDesc d = atmosphere(true, format);
    // The title and levels make the header longer than 100 bytes, so there are many cut points
    // inside it.
    d.title = "a title of some length";
    d.levels = {1000, 500};
    const std::string path = dir.file("h" + std::to_string(format) + ".nc");
    test::write_history(path, d);
    const ClassicExtent whole = extent(path);
    ASSERT_EQ(whole.error, "");
    ASSERT_GT(whole.header_bytes, 100u);
    for (std::uint64_t n = 0; n < whole.header_bytes; ++n) {
      const ClassicExtent x = extent(path, static_cast<long long>(n));
      ASSERT_NE(x.error, "") << "cut after " << n << " bytes";
    }
    // A cut one byte short of the full header gives the message about the header ending early.
    EXPECT_NE(extent(path, static_cast<long long>(whole.header_bytes) - 1).error.find("ends inside the header"),
              std::string::npos);
  }
}

// Big-endian bytes of a hand-made header.
struct Bytes {
  std::vector<unsigned char> b;
  // Writes the low `width` bytes of v, most significant first.
  Bytes& u(std::uint64_t v, int width) {
    for (int k = width - 1; k >= 0; --k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
    return *this;
  }
  Bytes& name(const std::string& s, int width) {
    u(s.size(), width);
    for (char c : s) b.push_back(static_cast<unsigned char>(c));
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

TEST_F(Extent, DamagedCountsSizesAndTypesAreReasonsNotCrashes) {
  // CDF-5 (8-byte counts): two dimensions, no attributes, one variable over dimensions `ids` of `type`.
  auto cdf5 = [](std::uint64_t ndims, std::uint64_t len0, std::uint64_t len1, std::vector<std::uint64_t> ids,
                 std::uint64_t type) {
    Bytes h;
    h.b = {'C', 'D', 'F', 5};
    h.u(0, 8).u(0x0A, 4).u(ndims, 8).name("a", 8).u(len0, 8).name("b", 8).u(len1, 8);
    h.u(0, 4).u(0, 8);                                   // no global attributes
    h.u(0x0B, 4).u(1, 8).name("v", 8).u(ids.size(), 8);  // one variable
    for (auto id : ids) h.u(id, 8);
    // The 200 is where the variable's values begin, as the needed size checked below shows.
    h.u(0, 4).u(0, 8).u(type, 4).u(8, 8).u(200, 8);
    return h.b;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> header;
    const char* reason;
  };
  // With two dimensions of 2^40, the variable holds 2^80 values, beyond any 64-bit size.
  const std::uint64_t big = std::uint64_t{1} << 40;
  Bytes cdf1_many_dims;
  cdf1_many_dims.b = {'C', 'D', 'F', 1};
  // A count of 2147483647 dimensions, with only a few bytes after it.
  cdf1_many_dims.u(0, 4).u(0x0A, 4).u(0x7FFFFFFF, 4).name("a", 4).u(3, 4);
  Bytes long_name;
  long_name.b = {'C', 'D', 'F', 2};
  // A name length of 0xFFFFFFF0, far more than the bytes that follow.
  long_name.u(0, 4).u(0x0A, 4).u(1, 4).u(0xFFFFFFF0u, 4).u(0, 8).u(0, 8);
  // A name the file holds but the library's name buffers do not: a
  // dimension named by 300 characters.
  Bytes overlong_name;
  overlong_name.b = {'C', 'D', 'F', 1};
  overlong_name.u(0, 4).u(0x0A, 4).u(1, 4).name(std::string(300, 'x'), 4).u(3, 4).u(0, 4).u(0, 4).u(0, 4).u(0, 4);
  Bytes huge_attribute;
  huge_attribute.b = {'C', 'D', 'F', 1};
  // One global attribute of type 6 with 0x10000000 = 268435456 values, far more than the bytes
  // that follow.
  huge_attribute.u(0, 4).u(0, 4).u(0, 4).u(0x0C, 4).u(1, 4).name("t", 4).u(6, 4).u(0x10000000, 4);
  const std::vector<Case> cases = {
      {"a whole file", cdf5(2, 2, 3, {0, 1}, 6), ""},
      {"a size beyond 64 bits", cdf5(2, big, big, {0, 1}, 6), "the size of variable 1 is beyond any file size"},
      {"a variable larger than the file", cdf5(2, big, 1, {0}, 6), ""},  // 2^43 bytes: told by the check
      {"a dimension that does not exist", cdf5(2, 2, 3, {0, 7}, 6), "variable 1 names dimension 7 of 2"},
      {"an unknown type", cdf5(2, 2, 3, {0, 1}, 99), "variable 1 has a type (99) that format 5 does not know"},
      {"the record dimension second", cdf5(2, 0, 3, {1, 0}, 6),
       "variable 1 has the record dimension in a place other than the first"},
      {"more dimensions than bytes", cdf5(std::uint64_t{1} << 61, 2, 3, {}, 6),
       "its 2305843009213693952 dimensions cannot fit in the file"},
      {"two billion dimensions", cdf1_many_dims.b, "its 2147483647 dimensions cannot fit in the file"},
      {"a name longer than the file", long_name.b, "dimension 1 has a name longer than the file"},
      {"a name longer than netCDF allows", overlong_name.b,
       "dimension 1 has a name of 300 characters, more than the 256 netCDF allows"},
      {"attribute values beyond the file", huge_attribute.b, "global attribute 1 has more values than the file holds"},
      {"not a classic file", {0x89, 'H', 'D', 'F', 0, 0, 0, 0}, "it does not start with the classic-format magic"},
      {"an unknown version", {'C', 'D', 'F', 3, 0, 0, 0, 0}, "unknown format version 3"},
  };
  // Every case overwrites the same file and reads it at its real size, so each reason comes from
  // the header alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("damaged.nc");
    write_bytes(path, c.header);
    const ClassicExtent x = extent(path);
    EXPECT_EQ(x.error, c.reason);
  }
  // The header's variable at 200 with 2^43 bytes: the check says how short the file is.
  const std::string path = dir.file("short.nc");
  write_bytes(path, cdf5(2, big, 1, {0}, 6));
  const ClassicExtent x = extent(path);
  // 2^40 values of 8 bytes from offset 200: 8796093022208 + 200 = 8796093022408, the size in the
  // message below.
  EXPECT_EQ(x.needed, 200 + 8 * big);
  try {
    check_classic_extent(path);
    ADD_FAILURE() << "a short file passed";
  } catch (const Fatal& f) {
    EXPECT_NE(f.joined().find("is truncated: its header declares 8796093022408 bytes, the file has " +
                              std::to_string(size_of(path))),
              std::string::npos);
  }
}

// The time axis weighs the samples: a fault is kept on the open file, not thrown.
TEST_F(Damaged, TimeAxesThatCannotWeighTheSamplesAreRecorded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<double> times;
    std::string fault;  // after "history file <name>: "
  };
  const std::vector<Case> cases = {
      {"increasing", {15, 45, 75}, ""},
      {"one sample", {15.5}, ""},
      {"equal", {15, 45, 45, 75}, "time values 45 and 45 of samples 2 and 3 are not increasing"},
      {"all zero", {0, 0, 0}, "time values 0 and 0 of samples 1 and 2 are not increasing"},
      {"decreasing", {15, 45, 30.5}, "time values 45 and 30.5 of samples 2 and 3 are not increasing"},
      {"not a number", {15, nan, 75}, "time value nan of sample 2 is not a finite number"},
      {"one sample, not a number", {nan}, "time value nan of sample 1 is not a finite number"},
      {"infinite", {15, 45, inf}, "time value inf of sample 3 is not a finite number"},
  };
  // Each case writes to its own slot, so every open reads a new file.
  int s = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryDesc d;
    // A smaller grid than the other tests use: only the time axis matters here.
    d.nlon = 48;
    d.nlat = 40;
    d.times = c.times;
    const std::string file = write(++s, d);
    // A bad time axis does not stop the file from opening. The fault is kept on the open file
    // instead.
    ASSERT_EQ(fatal_text(s), "no error");
    ASSERT_NE(access->current(), nullptr);
    // The kept fault has no leading newline, unlike the joined Fatal texts above. An empty string
    // means the axis can weigh its samples.
    EXPECT_EQ(access->current()->time_fault, c.fault.empty() ? "" : "*** Error: history file " + file + ": " + c.fault);
    // Every sample is still counted, even when the time axis is at fault.
    EXPECT_EQ(opened().samples(), static_cast<int>(c.times.size()));
  }
}

}  // namespace
}  // namespace vantor
