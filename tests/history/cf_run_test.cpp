// A run of many files read by its coordinates: a record split into time
// chunks reads as the same record in one file, for every period, season and
// window of years; chunks that overlap or leave a gap are refused naming both
// files; a fixed field reads the same map for every period; a window of years
// agrees with the same years cut by CDO and weighed by their lengths; a
// record of 1,980 samples reads; a slot that names its files by a pattern is
// read through the fetch.
//
// Every file is built here through NcBuilder.
#include "history/cf_run.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "history/cf_field_reader.h"
#include "history/grid_catalogue.h"
#include "history/history_file.h"
#include "history_rig.h"
#include "support/cdo_reference.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using test::on_path;

namespace fs = std::filesystem;

constexpr double kMissing = -1.0e20;
constexpr double kPi = 3.14159265358979323846;
constexpr float kFill = 1.0e20f;

void check(int status, const std::string& what) {
  if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
}

bool gregorian_leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int days_in(const std::string& calendar, int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[m - 1] + (m == 2 && calendar != "noleap" && gregorian_leap(y) ? 1 : 0);
}

// Days from 1 January of year `from` to the first of month m of year y.
double days_between(const std::string& calendar, int from, int y, int m) {
  double d = 0.0;
  for (int yy = from; yy < y; ++yy) {
    for (int mm = 1; mm <= 12; ++mm) d += days_in(calendar, yy, mm);
  }
  for (int mm = 1; mm < m; ++mm) d += days_in(calendar, y, mm);
  return d;
}

// A monthly record counted in months from January of `first_year`, and how
// one file of it is written.
struct RecordPlan {
  std::string calendar = "noleap";
  int first_year = 1850;
  int nlon = 24, nlat = 12;
  bool levels = true;  // a variable "ta" on three pressure levels beside "tas"
  int fill_from = 0;   // the months before it have a value in every cell
};

struct ChunkPlan {
  int first = 0, count = 0;      // months of the record
  int reference = 1850;          // "days since <reference>-01-01"
  bool bounds = true;            // time bounds, else the midpoints weigh the samples
  std::string calendar = "";     // empty: the record's
  bool stamp_first = false;      // times on the first of the month, not the middle
  bool turned = false;           // columns from -180 east, rows north to south
};

int year_of(const RecordPlan& r, int n) { return r.first_year + n / 12; }
int month_of(int n) { return n % 12 + 1; }

// The value of "tas" at month n of the record, cell (i, j): a field that moves
// with the seasons and the years, and cells without a value now and then.
double tas_value(const RecordPlan& r, int n, int i, int j) {
  if (n >= r.fill_from && (i + 3 * j + n) % 17 == 0) return kFill;
  const double lat = -90.0 + (j + 0.5) * 180.0 / r.nlat;
  return 250.0 + 30.0 * std::cos(lat * kPi / 180.0) + 8.0 * std::sin(2.0 * kPi * month_of(n) / 12.0) * (j - 5.5) +
         0.02 * n + 0.1 * i;
}

void write_chunk(const std::string& path, const RecordPlan& r, const ChunkPlan& c) {
  const std::string calendar = c.calendar.empty() ? r.calendar : c.calendar;
  const auto nlat = static_cast<std::size_t>(r.nlat), nlon = static_cast<std::size_t>(r.nlon);
  test::NcBuilder f(path, NC_CLOBBER | NC_64BIT_OFFSET);
  const int dt = f.dim("time", NC_UNLIMITED), dlat = f.dim("lat", nlat), dlon = f.dim("lon", nlon);
  const int db = f.dim("bnds", 2);
  const int dp = r.levels ? f.dim("plev", 3) : -1;
  const int vt = f.var("time", NC_DOUBLE, {dt});
  f.text(vt, "units", "days since " + std::to_string(c.reference) + "-01-01");
  f.text(vt, "calendar", calendar);
  f.text(vt, "axis", "T");
  f.text(vt, "standard_name", "time");
  int vtb = -1;
  if (c.bounds) {
    f.text(vt, "bounds", "time_bnds");
    vtb = f.var("time_bnds", NC_DOUBLE, {dt, db});
  }
  const int vlat = f.var("lat", NC_DOUBLE, {dlat});
  f.text(vlat, "units", "degrees_north");
  const int vlon = f.var("lon", NC_DOUBLE, {dlon});
  f.text(vlon, "units", "degrees_east");
  int vp = -1;
  if (r.levels) {
    vp = f.var("plev", NC_DOUBLE, {dp});
    f.text(vp, "units", "Pa");
    f.text(vp, "positive", "down");
    f.text(vp, "axis", "Z");
  }
  const int vtas = f.var("tas", NC_FLOAT, {dt, dlat, dlon});
  f.text(vtas, "units", "K");
  f.number(vtas, "_FillValue", NC_FLOAT, {kFill});
  int vta = -1;
  if (r.levels) {
    vta = f.var("ta", NC_FLOAT, {dt, dp, dlat, dlon});
    f.text(vta, "units", "K");
    f.number(vta, "_FillValue", NC_FLOAT, {kFill});
  }

  std::vector<double> lat(nlat), lon(nlon);
  // The file's row and column of the record's cell (i, j).
  const auto row = [&](int j) { return static_cast<std::size_t>(c.turned ? r.nlat - 1 - j : j); };
  const auto col = [&](int i) { return static_cast<std::size_t>(c.turned ? (i + r.nlon / 2) % r.nlon : i); };
  for (int j = 0; j < r.nlat; ++j) lat[row(j)] = -90.0 + (j + 0.5) * 180.0 / r.nlat;
  for (int i = 0; i < r.nlon; ++i) lon[col(i)] = c.turned && 2 * i >= r.nlon ? i * 360.0 / r.nlon - 360.0 : i * 360.0 / r.nlon;
  f.values(vlat, lat);
  f.values(vlon, lon);
  if (r.levels) f.values(vp, {85000.0, 50000.0, 25000.0});
  std::vector<float> slice(nlat * nlon);
  for (int k = 0; k < c.count; ++k) {
    const int n = c.first + k;
    const int y = year_of(r, n), m = month_of(n);
    const double beg = days_between(calendar, c.reference, y, m);
    const double end = beg + days_in(calendar, y, m);
    const auto at = static_cast<std::size_t>(k);
    f.values(vt, {at}, {1}, {c.stamp_first ? beg : 0.5 * (beg + end)});
    if (c.bounds) f.values(vtb, {at, 0}, {1, 2}, {beg, end});
    for (int j = 0; j < r.nlat; ++j) {
      for (int i = 0; i < r.nlon; ++i) {
        slice[col(i) + nlon * row(j)] = static_cast<float>(tas_value(r, n, i, j));
      }
    }
    f.values(vtas, {at, 0, 0}, {1, nlat, nlon}, {slice.begin(), slice.end()});
    if (r.levels) {
      for (int l = 0; l < 3; ++l) {
        std::vector<float> lev(slice);
        for (float& v : lev) {
          if (v != kFill) v -= 20.0f * static_cast<float>(l + 1);
        }
        f.values(vta, {at, static_cast<std::size_t>(l), 0, 0}, {1, 1, nlat, nlon}, {lev.begin(), lev.end()});
      }
    }
  }
  f.close();
}

// A fixed field "sftlf" (lat, lon) in percent on the record's grid.
void write_fixed(const std::string& path, const RecordPlan& r, const char* name = "sftlf") {
  const auto nlat = static_cast<std::size_t>(r.nlat), nlon = static_cast<std::size_t>(r.nlon);
  test::NcBuilder nc(path);
  const int dlat = nc.dim("lat", nlat), dlon = nc.dim("lon", nlon);
  const int vlat = nc.var("lat", NC_DOUBLE, {dlat});
  nc.text(vlat, "units", "degrees_north");
  const int vlon = nc.var("lon", NC_DOUBLE, {dlon});
  nc.text(vlon, "units", "degrees_east");
  const int v = nc.var(name, NC_DOUBLE, {dlat, dlon});
  nc.text(v, "units", "%");
  std::vector<double> lat(nlat), lon(nlon);
  for (int j = 0; j < r.nlat; ++j) lat[static_cast<std::size_t>(j)] = -90.0 + (j + 0.5) * 180.0 / r.nlat;
  for (int i = 0; i < r.nlon; ++i) lon[static_cast<std::size_t>(i)] = i * 360.0 / r.nlon;
  std::vector<double> f(nlat * nlon);
  for (int j = 0; j < r.nlat; ++j) {
    for (int i = 0; i < r.nlon; ++i) f[static_cast<std::size_t>(i + r.nlon * j)] = ((i * 7 + j * 5) % 11) * 10.0;
  }
  nc.values(vlat, lat);
  nc.values(vlon, lon);
  nc.values(v, f);
  nc.close();
}

// Reads one request from one file through the single-file reader.
CfFieldResult read_one(const std::string& path, const CfFieldRequest& q) {
  int ncid = -1;
  check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path);
  struct Closer {
    int id;
    ~Closer() { nc_close(id); }
  } closer{ncid};
  CfFieldReader reader(ncid, path);
  return reader.read(q);
}

// The message of the Fatal `f` throws; empty when it throws none.
template <class F>
std::string fatal_of(F&& f) {
  try {
    f();
  } catch (const Fatal& e) {
    return e.joined();
  }
  return {};
}

// Fields on the standard grid: missing in the same cells, the rest within
// `tol` relative.
void expect_same_field(const std::vector<double>& got, const std::vector<double>& want, double tol,
                       const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  int shown = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    const bool gm = got[k] == kMissing, wm = want[k] == kMissing;
    const bool ok = gm == wm && (wm || std::fabs(got[k] - want[k]) <= tol * std::max(1.0, std::fabs(want[k])));
    if (!ok && shown++ < 3) ADD_FAILURE() << what << ": cell " << k << ": read " << got[k] << ", expected " << want[k];
  }
}

class CfRunTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

// ---------------------------------------------------------------------------
// A record in chunks equals the record in one file.

TEST_F(CfRunTest, ARecordSplitInChunksReadsAsTheSameRecordInOneFile) {
  struct Case {
    const char* what;
    RecordPlan record;
    std::vector<ChunkPlan> chunks;
    double tol;  // chunks in the units of the whole file sum the same numbers in the same order
  };
  RecordPlan standard;
  standard.calendar = "standard";
  standard.first_year = 1898;  // 1900 is no leap year of the standard calendar
  RecordPlan late_fills;       // every cell holds a value until the middle of the second chunk
  late_fills.fill_from = 70;
  ChunkPlan turned{60, 60};
  turned.turned = true;
  ChunkPlan turned_first{0, 60};
  turned_first.turned = true;
  const std::vector<Case> cases{
      {"two chunks split at a year's end", {}, {{0, 60}, {60, 60}}, 0.0},
      {"two chunks split in the middle of a year, the second in other units",
       {},
       {{0, 67}, {67, 53, 1853}},
       1e-12},
      {"three chunks in the standard calendar across 1900", standard, {{0, 25}, {25, 24}, {49, 71, 1898}}, 0.0},
      // The sums are kept in the order the first chunk stores a slice; the
      // second's slices are gathered into it.
      {"two chunks, the second with its columns from -180 and its rows north to south", {}, {{0, 60}, turned}, 0.0},
      {"the first cell without a value in the second chunk", late_fills, {{0, 60}, {60, 60}}, 0.0},
      {"the first cell without a value in the second chunk, which is turned", late_fills, {{0, 60}, turned}, 0.0},
      {"two chunks, the first with its columns from -180 and its rows north to south", late_fills,
       {turned_first, {60, 60}}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sub = dir.path() / ("case" + std::to_string(&c - cases.data()));
    fs::create_directories(sub);
    int months = 0;
    for (const ChunkPlan& k : c.chunks) months += k.count;
    const std::string whole = (sub / "whole.nc").string();
    ChunkPlan all{0, months, c.chunks.front().reference};  // samples are told in days of the first file
    write_chunk(whole, c.record, all);
    // Named so that the name order is not the time order.
    std::vector<std::string> names;
    for (std::size_t k = 0; k < c.chunks.size(); ++k) {
      names.push_back((sub / ("tas_" + std::string(1, static_cast<char>('z' - k)) + ".nc")).string());
      write_chunk(names.back(), c.record, c.chunks[k]);
    }
    const auto run = CfRunReader::of_files((sub / "tas_*.nc").string());
    EXPECT_EQ(run->files().size(), c.chunks.size());

    const std::optional<std::pair<int, int>> windows[] = {std::nullopt,
                                                          std::pair{c.record.first_year + 2, c.record.first_year + 4}};
    for (const auto& years : windows) {
      for (const bool seasons : {false, true}) {
        for (int period = 0; period <= 12; ++period) {
          for (const auto& [var, level] : {std::pair{"tas", 1}, std::pair{"ta", 3}}) {
            CfFieldRequest q{var, period, seasons, level, years};
            const std::string what = std::string(var) + " period " + std::to_string(period) +
                                     (seasons ? " (seasons)" : "") + (years ? " in a window" : "");
            CfFieldResult one, got;
            const std::string said = fatal_of([&] {
              one = read_one(whole, q);
              got = run->read(q);
            });
            ASSERT_EQ(said, "") << what;
            ASSERT_TRUE(got.found) << what;
            if (c.tol == 0.0) {
              EXPECT_EQ(got.field, one.field) << what;
            } else {
              expect_same_field(got.field, one.field, c.tol, what);
            }
            EXPECT_EQ(got.units, one.units) << what;
            EXPECT_EQ(got.source.level_values, one.source.level_values) << what;
            EXPECT_TRUE(got.source.calendar_periods) << what;
            ASSERT_EQ(got.source.sample_begin.size(), one.source.sample_begin.size()) << what;
            for (std::size_t k = 0; k < one.source.sample_begin.size(); ++k) {
              EXPECT_NEAR(got.source.sample_begin[k], one.source.sample_begin[k], 1e-9) << what << " sample " << k;
              EXPECT_NEAR(got.source.sample_end[k], one.source.sample_end[k], 1e-9) << what << " sample " << k;
            }
            // The files the values came from: the chunks with a sample of the period in the window.
            const std::vector<int> in_period = [&] {
              std::vector<int> m;
              if (period == 0) return m;
              if (!seasons) return std::vector<int>{period};
              return std::vector<int>{period == 1 ? 12 : period - 1, period, period == 12 ? 1 : period + 1};
            }();
            std::vector<std::string> want;
            for (std::size_t k = 0; k < c.chunks.size(); ++k) {
              for (int n = c.chunks[k].first; n < c.chunks[k].first + c.chunks[k].count; ++n) {
                const int y = year_of(c.record, n);
                const bool in_years = !years || (y >= years->first && y <= years->second);
                const bool in_months = in_period.empty() ||
                                       std::find(in_period.begin(), in_period.end(), month_of(n)) != in_period.end();
                if (in_years && in_months) {
                  want.push_back(names[k]);
                  break;
                }
              }
            }
            EXPECT_EQ(got.source.files, want) << what;
          }
        }
      }
    }
  }
}

TEST_F(CfRunTest, ARunOfMoreFilesThanStayOpenReadsAsOneFile) {
  RecordPlan r;
  r.levels = false;
  const int files = CfRunReader::kOpenFiles + 8, months = 3;
  const std::string whole = dir.file("whole.nc");
  write_chunk(whole, r, {0, files * months});
  const fs::path sub = dir.path() / "many";
  fs::create_directories(sub);
  for (int k = 0; k < files; ++k) {
    write_chunk((sub / ("tas_" + std::to_string(1000 - k) + ".nc")).string(), r, {k * months, months});
  }
  const auto run = CfRunReader::of_files((sub / "tas_*.nc").string());
  for (int pass = 0; pass < 2; ++pass) {
    for (const int period : {0, 1, 7}) {
      const CfFieldResult got = run->read({"tas", period});
      EXPECT_EQ(got.field, read_one(whole, {"tas", period}).field) << "period " << period;
      EXPECT_LE(run->open_files(), CfRunReader::kOpenFiles);
    }
  }
  EXPECT_EQ(run->read({"tas", 0}).source.files.size(), static_cast<std::size_t>(files));
}

// A record downloaded a month a file: one sample each, stamped on the first of its month, no
// bounds. Each sample spans its calendar month, so the files meet without a gap and weigh as the
// same record with bounds in one file does.
TEST_F(CfRunTest, AMonthAFileWithoutBoundsReadsAsTheRecordWithBounds) {
  for (const char* calendar : {"standard", "noleap"}) {
    SCOPED_TRACE(calendar);
    RecordPlan r;
    r.levels = false;
    r.calendar = calendar;
    r.first_year = 2000;
    const std::string whole = dir.file(std::string("whole_") + calendar + ".nc");
    write_chunk(whole, r, {0, 14, 2000});
    const fs::path sub = dir.path() / (std::string("monthly_") + calendar);
    fs::create_directories(sub);
    for (int k = 0; k < 14; ++k) {
      ChunkPlan c{k, 1, 2000, /*bounds=*/false};
      c.stamp_first = true;
      write_chunk((sub / ("t2m_" + std::to_string(100 + k) + ".nc")).string(), r, c);
    }
    const auto run = CfRunReader::of_files((sub / "t2m_*.nc").string());
    for (const int period : {0, 1, 2, 7}) {
      SCOPED_TRACE(period);
      const CfFieldResult got = run->read({"tas", period});
      const CfFieldResult want = read_one(whole, {"tas", period});
      expect_same_field(got.field, want.field, 1e-12, "period " + std::to_string(period));
      EXPECT_EQ(got.source.sample_end.size(), 14u);
      EXPECT_EQ(got.source.sample_end.front() - got.source.sample_begin.front(), 31.0);
    }
  }
  // Files of one day each stay days: a day a file is not taken for a month a file.
  RecordPlan r;
  r.levels = false;
  const fs::path days = dir.path() / "daily";
  fs::create_directories(days);
  for (int k = 0; k < 3; ++k) {
    const std::string path = (days / ("d" + std::to_string(k) + ".nc")).string();
    ChunkPlan c{0, 1, 1850, false};
    c.stamp_first = true;
    write_chunk(path, r, c);
    // Stamp day k of January instead.
    test::NcBuilder f(path, test::NcBuilder::Existing{});
    f.values(f.var_id("time"), {0}, {1}, {static_cast<double>(k)});
    f.close();
  }
  const auto daily = CfRunReader::of_files((days / "d*.nc").string());
  const CfFieldResult got = daily->read({"tas", 0});
  ASSERT_EQ(got.source.sample_end.size(), 3u);
  EXPECT_EQ(got.source.sample_end[0] - got.source.sample_begin[0], 1.0);
}

// A file closed for another and opened again must be as it was when the run
// first opened it (and checked its extent and indexed its header): one cut
// short would read zeros, one rewritten other values.
TEST_F(CfRunTest, AFileOfTheRunChangedBeforeItIsOpenedAgainIsFatalNamingIt) {
  RecordPlan r;
  r.levels = false;
  const int files = CfRunReader::kOpenFiles + 8, months = 3;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    std::function<std::string(std::uintmax_t)> says;  // from the file's length before
  };
  const std::vector<Case> cases{
      {"cut short by the last values of its last sample",
       [](const std::string& f) { fs::resize_file(f, fs::file_size(f) - 16); },
       [](std::uintmax_t n) {
         return "its length was " + std::to_string(n) + " bytes, now " + std::to_string(n - 16);
       }},
      {"modified at its length",
       [](const std::string& f) { fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(10)); },
       [](std::uintmax_t) { return std::string("it was modified"); }},
  };
  for (const Case& c : cases) {
    const fs::path sub = dir.path() / ("run-" + std::string(c.what));
    fs::create_directories(sub);
    for (int k = 0; k < files; ++k) {
      write_chunk((sub / ("tas_" + std::to_string(1000 + k) + ".nc")).string(), r, {k * months, months});
    }
    const std::string pattern = (sub / "tas_*.nc").string();
    const auto run = CfRunReader::of_files(pattern);
    // Indexing opened every file in turn: the first ones are closed again.
    const std::string first = run->files().front();
    const std::uintmax_t length = fs::file_size(first);
    c.change(first);
    const std::string said = fatal_of([&] { run->read({"tas", 0}); });
    EXPECT_EQ(said, "\n*** Error: history file " + first + " (of " + pattern + ") changed while the run was read (" +
                        c.says(length) + "); a history file must stay as it is until the run ends\n")
        << c.what;
  }
}

// ---------------------------------------------------------------------------
// Chunks that are not one record.

TEST_F(CfRunTest, ChunksThatOverlapOrLeaveAGapAreRefusedNamingBothFiles) {
  struct Case {
    const char* what;
    std::vector<ChunkPlan> chunks;
    const char* says;  // in the message; empty: one record
  };
  const std::vector<Case> cases{
      {"a year read twice", {{0, 60}, {48, 72}}, "overlap in time"},
      {"the same chunk twice", {{0, 60}, {0, 60}}, "overlap in time"},
      {"one chunk inside another", {{0, 120}, {30, 12}}, "overlap in time"},
      {"a month missing", {{0, 60}, {61, 59}}, "a gap in time between files"},
      {"a month missing, no time bounds", {{0, 60, 1850, false}, {61, 59, 1850, false}},
       "a gap in time between files"},
      {"a month read twice, no time bounds", {{0, 60, 1850, false}, {59, 61, 1850, false}}, "overlap in time"},
      {"other calendars", {{0, 60}, {60, 60, 1850, true, "360_day"}}, "count time in different calendars"},
      {"one record in other units", {{0, 60}, {60, 60, 1855}}, ""},
      {"one record without time bounds", {{0, 60, 1850, false}, {60, 60, 1850, false}}, ""},
  };
  RecordPlan r;
  r.levels = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sub = dir.path() / ("case" + std::to_string(&c - cases.data()));
    fs::create_directories(sub);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < c.chunks.size(); ++k) {
      names.push_back((sub / ("tas_" + std::to_string(k) + ".nc")).string());
      write_chunk(names.back(), r, c.chunks[k]);
    }
    write_fixed((sub / "sftlf.nc").string(), r);
    const auto run = CfRunReader::of_files((sub / "*.nc").string());
    const std::string said = fatal_of([&] { run->read({"tas", 0}); });
    if (std::string(c.says).empty()) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("variable \"tas\""), std::string::npos) << said;
    for (const std::string& n : names) EXPECT_NE(said.find(n), std::string::npos) << said;
    // The other variables of the run still read.
    EXPECT_TRUE(run->read({"sftlf", 1}).found);
  }
}

TEST_F(CfRunTest, AFixedFieldComesFromOneFileWithoutTime) {
  RecordPlan r;
  r.levels = false;
  struct Case {
    const char* what;
    bool fixed_twice, dated_too;
    const char* says;
  };
  const std::vector<Case> cases{
      {"in two files", true, false, "both give it without time; a fixed field comes from one file"},
      {"fixed in one file and dated in another", false, true, "with time; a field is either fixed or dated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sub = dir.path() / ("case" + std::to_string(&c - cases.data()));
    fs::create_directories(sub);
    const std::string a = (sub / "a.nc").string(), b = (sub / "b.nc").string();
    write_fixed(a, r, "tas");
    if (c.fixed_twice) write_fixed(b, r, "tas");
    if (c.dated_too) write_chunk(b, r, {0, 12});
    const auto run = CfRunReader::of_files((sub / "*.nc").string());
    const std::string said = fatal_of([&] { run->read({"tas", 0}); });
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find(a), std::string::npos) << said;
    EXPECT_NE(said.find(b), std::string::npos) << said;
  }
}

TEST_F(CfRunTest, APatternThatMatchesNoFileIsRefusedNamingIt) {
  const std::string pattern = (dir.path() / "none_*.nc").string();
  const std::string said = fatal_of([&] { CfRunReader::of_files(pattern); });
  EXPECT_NE(said.find("*** Error: history files " + pattern + ": no file matches the pattern"), std::string::npos)
      << said;
}

// ---------------------------------------------------------------------------
// Fixed fields.

TEST_F(CfRunTest, AFixedFieldReadsTheSameMapForEveryPeriod) {
  RecordPlan r;
  write_chunk(dir.file("tas_a.nc"), r, {0, 60});
  write_chunk(dir.file("tas_b.nc"), r, {60, 60});
  const std::string fixed = dir.file("sftlf_fx.nc");
  write_fixed(fixed, r);
  const auto run = CfRunReader::of_files((dir.path() / "*.nc").string());
  const CfFieldResult alone = read_one(fixed, {"sftlf", 0});
  ASSERT_TRUE(alone.found);
  for (const auto& years : {std::optional<std::pair<int, int>>{}, std::optional{std::pair{1851, 1853}},
                            std::optional{std::pair{2100, 2101}}}) {
    for (const bool seasons : {false, true}) {
      for (int period = 0; period <= 12; ++period) {
        const CfFieldResult got = run->read({"sftlf", period, seasons, 1, years});
        ASSERT_TRUE(got.found);
        EXPECT_EQ(got.field, alone.field) << "period " << period;
        EXPECT_EQ(got.units, std::optional<std::string>("%"));
        EXPECT_EQ(got.source.files, std::vector<std::string>{fixed});
      }
    }
  }
  // A variable the run lacks is not found.
  EXPECT_FALSE(run->read({"pr", 0}).found);
}

// ---------------------------------------------------------------------------
// Windows of years.

TEST_F(CfRunTest, AWindowWithoutASampleOfTheMonthIsRefusedNamingFileMonthAndWindow) {
  RecordPlan r;
  r.levels = false;
  const std::string one = dir.file("one.nc");
  write_chunk(one, r, {0, 40});  // January 1850 to April 1853
  std::string said = fatal_of([&] { read_one(one, {"tas", 7, false, 1, std::pair{1853, 1860}}); });
  EXPECT_NE(said.find("*** Error: history file " + one + ": variable \"tas\": no sample of July in the years 1853-1860"),
            std::string::npos)
      << said;
  said = fatal_of([&] { read_one(one, {"tas", 0, false, 1, std::pair{1900, 1910}}); });
  EXPECT_NE(said.find("variable \"tas\": no sample in the years 1900-1910"), std::string::npos) << said;
  // The window is of the record, not of one chunk: January 1851 lies in the
  // first chunk only, May 1853 in none.
  const fs::path sub = dir.path() / "chunks";
  fs::create_directories(sub);
  write_chunk((sub / "a.nc").string(), r, {0, 14});
  write_chunk((sub / "b.nc").string(), r, {14, 26});
  const auto run = CfRunReader::of_files((sub / "*.nc").string());
  const CfFieldResult got = run->read({"tas", 1, false, 1, std::pair{1851, 1851}});
  EXPECT_EQ(got.field, read_one(one, {"tas", 1, false, 1, std::pair{1851, 1851}}).field);
  EXPECT_EQ(got.source.files, std::vector<std::string>{(sub / "a.nc").string()});
  said = fatal_of([&] { run->read({"tas", 5, false, 1, std::pair{1853, 1853}}); });
  EXPECT_NE(said.find("*** Error: history files " + (sub / "*.nc").string() +
                      ": variable \"tas\": no sample of May in the years 1853-1853"),
            std::string::npos)
      << said;
}

// A record on the standard grid's own cells (so that its average onto them
// is the field itself), standard calendar with time bounds, 1850-1859, no
// cells without a value.
void write_on_standard_cells(const std::string& path) {
  constexpr int kLon = 96, kLat = 48, kMonths = 120;
  std::vector<double> phi(kLat), w(kLat), s(kLat + 1), lam(kLon), b(kLon + 1);
  grid_latitudes(kLat, phi.data(), w.data());
  coarse_lat_edges(kLat, phi.data(), s.data());
  grid_longitudes(kLon, false, lam.data(), b.data());
  std::vector<double> lat, lon, lat_b, lon_b;
  for (int j = 0; j < kLat; ++j) {
    lat.push_back(phi[static_cast<std::size_t>(j)] * 180.0 / kPi);
    lat_b.push_back(std::asin(std::clamp(s[static_cast<std::size_t>(j)], -1.0, 1.0)) * 180.0 / kPi);
    lat_b.push_back(std::asin(std::clamp(s[static_cast<std::size_t>(j) + 1], -1.0, 1.0)) * 180.0 / kPi);
  }
  for (int i = 0; i < kLon; ++i) {
    lon.push_back(lam[static_cast<std::size_t>(i)] * 180.0 / kPi);
    lon_b.push_back(b[static_cast<std::size_t>(i)] * 180.0 / kPi);
    lon_b.push_back(b[static_cast<std::size_t>(i) + 1] * 180.0 / kPi);
  }
  test::NcBuilder nc(path);
  const int dt = nc.dim("time", kMonths), dlat = nc.dim("lat", kLat), dlon = nc.dim("lon", kLon);
  const int db = nc.dim("bnds", 2);
  const int vt = nc.var("time", NC_DOUBLE, {dt});
  nc.text(vt, "units", "days since 1850-01-01");
  nc.text(vt, "calendar", "standard");
  nc.text(vt, "bounds", "time_bnds");
  const int vtb = nc.var("time_bnds", NC_DOUBLE, {dt, db});
  const int vlat = nc.var("lat", NC_DOUBLE, {dlat});
  nc.text(vlat, "units", "degrees_north");
  nc.text(vlat, "bounds", "lat_bnds");
  const int vlatb = nc.var("lat_bnds", NC_DOUBLE, {dlat, db});
  const int vlon = nc.var("lon", NC_DOUBLE, {dlon});
  nc.text(vlon, "units", "degrees_east");
  nc.text(vlon, "bounds", "lon_bnds");
  const int vlonb = nc.var("lon_bnds", NC_DOUBLE, {dlon, db});
  const int v = nc.var("tas", NC_DOUBLE, {dt, dlat, dlon});
  nc.text(v, "units", "K");
  nc.values(vlat, lat);
  nc.values(vlatb, lat_b);
  nc.values(vlon, lon);
  nc.values(vlonb, lon_b);
  std::vector<double> t, tb, f;
  for (int n = 0; n < kMonths; ++n) {
    const int y = 1850 + n / 12, m = n % 12 + 1;
    const double beg = days_between("standard", 1850, y, m), end = beg + days_in("standard", y, m);
    t.push_back(0.5 * (beg + end));
    tb.push_back(beg);
    tb.push_back(end);
    for (int j = 0; j < kLat; ++j) {
      for (int i = 0; i < kLon; ++i) {
        // Strongly different months, so that weighing them equally is plainly wrong.
        f.push_back(270.0 + 40.0 * std::sin(2.0 * kPi * m / 12.0) * std::sin(lat[static_cast<std::size_t>(j)] / 57.3) +
                    0.3 * (y - 1850) + 0.05 * i + (m == 2 ? 15.0 : 0.0));
      }
    }
  }
  nc.values(vt, t);
  nc.values(vtb, tb);
  nc.values(v, f);
  nc.close();
}

// The length-weighted mean over time of "tas" of a file CDO wrote, from its
// "time_bnds": per cell, as the coordinate path averages.
std::vector<double> weighted_mean_of(const std::string& path, std::size_t& samples) {
  int ncid = 0, vid = 0, bid = 0, dt = 0;
  check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path);
  size_t nt = 0;
  check(nc_inq_dimid(ncid, "time", &dt), "time");
  check(nc_inq_dimlen(ncid, dt, &nt), "time");
  std::vector<double> bounds(2 * nt), values(nt * 96 * 48);
  check(nc_inq_varid(ncid, "time_bnds", &bid), "time_bnds");
  check(nc_get_var_double(ncid, bid, bounds.data()), "time_bnds");
  check(nc_inq_varid(ncid, "tas", &vid), "tas");
  check(nc_get_var_double(ncid, vid, values.data()), "tas");
  nc_close(ncid);
  samples = nt;
  std::vector<double> mean(96 * 48, 0.0);
  double total = 0.0;
  for (std::size_t k = 0; k < nt; ++k) {
    const double w = bounds[2 * k + 1] - bounds[2 * k];
    total += w;
    for (std::size_t p = 0; p < mean.size(); ++p) mean[p] += w * values[k * mean.size() + p];
  }
  for (double& m : mean) m /= total;
  return mean;
}

// February is 15 K above its neighbours and the years warm by 0.3 K each:
// the same samples weighed equally differ from the length weights by far
// more than the tolerance (about 0.1 K over whole years).
TEST_F(CfRunTest, AWindowOfYearsEqualsTheYearsCutByCdoWeighedByTheirLengths) {
  const std::string cdo = on_path("cdo");
  if (cdo.empty()) GTEST_SKIP() << "needs cdo on PATH (scripts/setup.sh installs it)";
  write_on_standard_cells(dir.file("rec.nc"));
  struct Case {
    const char* what;
    int period;
    bool seasons;
    const char* select;  // CDO operators choosing the same samples
  };
  const std::vector<Case> cases{
      {"every month", 0, false, "-selyear,1852/1855"},
      {"February", 2, false, "-selmon,2 -selyear,1852/1855"},
      {"the season around January", 1, true, "-selmon,12,1,2 -selyear,1852/1855"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cmd = "cd '" + dir.path().string() + "' && '" + cdo + "' -s -O -b F64 " + c.select +
                            " rec.nc cut.nc > cdo.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::size_t samples = 0;
    const std::vector<double> want = weighted_mean_of(dir.file("cut.nc"), samples);
    EXPECT_GT(samples, 3u);
    const CfFieldResult got = read_one(dir.file("rec.nc"), {"tas", c.period, c.seasons, 1, std::pair{1852, 1855}});
    expect_same_field(got.field, want, 1e-12, c.what);
  }
}

// ---------------------------------------------------------------------------
// No cap on the number of samples.

// 1850-2014 monthly (1,980 samples, noleap) of tas = year + month / 100 on
// an 8 x 4 grid, in files holding months [first, first + count).
void write_long_record(const std::string& path, int first, int count) {
  RecordPlan r;
  r.nlon = 8;
  r.nlat = 4;
  r.levels = false;
  write_chunk(path, r, {first, count});
  // Overwrite the values: year + month / 100 everywhere.
  test::NcBuilder f(path, test::NcBuilder::Existing{});
  std::vector<double> v(static_cast<std::size_t>(count) * 32);
  for (int k = 0; k < count; ++k) {
    const int n = first + k;
    for (int p = 0; p < 32; ++p) v[static_cast<std::size_t>(k * 32 + p)] = 1850 + n / 12 + (n % 12 + 1) / 100.0;
  }
  f.values(f.var_id("tas"), std::move(v));
  f.close();
}

// The expected mean of year + month / 100 over years y1..y2, months `months`
// (all when empty), each month weighted by its noleap length; as float values.
double expected_mean(int y1, int y2, const std::vector<int>& months) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  double s = 0.0, w = 0.0;
  for (int y = y1; y <= y2; ++y) {
    for (int m = 1; m <= 12; ++m) {
      if (!months.empty() && std::find(months.begin(), months.end(), m) == months.end()) continue;
      s += kDays[m - 1] * static_cast<double>(static_cast<float>(y + m / 100.0));
      w += kDays[m - 1];
    }
  }
  return s / w;
}

TEST_F(CfRunTest, ARecordOf1980SamplesReadsWholeAndInAWindow) {
  const std::string one = dir.file("long.nc");
  write_long_record(one, 0, 1980);
  const fs::path sub = dir.path() / "chunks";
  fs::create_directories(sub);
  write_long_record((sub / "tas_185001-193212.nc").string(), 0, 996);
  write_long_record((sub / "tas_193301-201412.nc").string(), 996, 984);
  const auto run = CfRunReader::of_files((sub / "tas_*.nc").string());
  struct Case {
    int period;
    std::optional<std::pair<int, int>> years;
    int y1, y2;
    std::vector<int> months;
  };
  const std::vector<Case> cases{
      {0, std::nullopt, 1850, 2014, {}},
      {1, std::nullopt, 1850, 2014, {1}},
      {0, std::pair{1981, 2010}, 1981, 2010, {}},
      {1, std::pair{1981, 2010}, 1981, 2010, {1}},
  };
  for (const Case& c : cases) {
    const double want = expected_mean(c.y1, c.y2, c.months);
    for (const CfFieldResult& got : {read_one(one, {"tas", c.period, false, 1, c.years}),
                                     run->read({"tas", c.period, false, 1, c.years})}) {
      ASSERT_TRUE(got.found);
      EXPECT_EQ(got.source.samples(), 1980);
      for (double v : got.field) ASSERT_NEAR(v, want, 1e-9 * want) << "period " << c.period;
    }
  }
}

// ---------------------------------------------------------------------------
// Through the fetch: a slot that names its files by a pattern, and years.

class RunSlot : public test::FetchRig {};

TEST_F(RunSlot, ASlotOfManyFilesAndAWindowOfYearsReadsThroughTheFetch) {
  const fs::path sub = dir.path() / "cmip";
  fs::create_directories(sub);
  write_long_record((sub / "tas_185001-193212.nc").string(), 0, 996);
  write_long_record((sub / "tas_193301-201412.nc").string(), 996, 984);
  const std::string one = dir.file("long.nc");
  write_long_record(one, 0, 1980);

  cat.run_options(5).files = (sub / "tas_*.nc").string();
  cat.run_options(5).years = std::pair{1981, 2010};
  fetch("tas", 1, 5);
  EXPECT_EQ(nlon, 96);
  EXPECT_NEAR(at(0), expected_mean(1981, 2010, {1}), 1e-6);
  EXPECT_NEAR(at(96 * 48 - 1), expected_mean(1981, 2010, {1}), 1e-6);
  EXPECT_EQ(source.files, std::vector<std::string>{(sub / "tas_193301-201412.nc").string()});
  EXPECT_EQ(source.samples(), 1980);
  EXPECT_TRUE(source.calendar_periods);

  // A slot of one file takes its window too.
  cat.slot(6) = dir.file("long");
  cat.run_options(6).years = std::pair{1900, 1909};
  source = SourceDescription();
  fetch("tas", 0, 6);
  EXPECT_NEAR(at(100), expected_mean(1900, 1909, {}), 1e-6);
  EXPECT_EQ(source.files, std::vector<std::string>{one});

  // Back to the run: the pool keeps it open, its files indexed once.
  source = SourceDescription();
  fetch("tas", 0, 5);
  EXPECT_NEAR(at(100), expected_mean(1981, 2010, {}), 1e-6);
  EXPECT_EQ(source.files, std::vector<std::string>{(sub / "tas_193301-201412.nc").string()});
  reader->close_all();
}

TEST_F(RunSlot, AFieldOfARunOfManyFilesIsFoundByItsCmipNameOrTheSiteMaps) {
  // The first file in name order holds no tas: the lookup is over every file.
  const fs::path sub = dir.path() / "cmip";
  fs::create_directories(sub);
  write_long_record((sub / "tas_185001-193212.nc").string(), 0, 996);
  write_long_record((sub / "tas_193301-201412.nc").string(), 996, 984);
  RecordPlan fixed;
  fixed.nlon = 8;
  fixed.nlat = 4;
  fixed.levels = false;
  write_fixed((sub / "sftlf_fx.nc").string(), fixed);
  cat.run_options(5).files = (sub / "*.nc").string();
  cat.run_options(5).years = std::pair{1981, 2010};
  const double kelvin = expected_mean(1981, 2010, {1});
  struct Case {
    const char* field;
    NameMap slot, site;
    double want;  // at every point
  };
  const std::vector<Case> cases{
      {"TS2", {}, {}, kelvin - 273.16},                      // the built-in table: tas, K to degrees Celsius
      {"TSURF", {{"TSURF", "tas"}}, {}, kelvin},             // the run's own map
      {"TSURF", {}, {{"TSURF", "tas"}}, kelvin},             // the site's map
      {"TS2", {{"TS2", "no_such"}}, {}, kelvin - 273.16},  // a map to a variable no file has counts for nothing
  };
  for (const Case& c : cases) {
    cat.run_options(5).names = c.slot;
    cat.names = c.site;
    fetch(c.field, 1, 5);
    EXPECT_NEAR(at(0), c.want, 1e-6) << c.field;
    EXPECT_NEAR(at(96 * 48 - 1), c.want, 1e-6) << c.field;
  }
  reader->close_all();
}

}  // namespace
}  // namespace vantor
