// End to end: the memory of a request reading many long records at once. A
// record read slice by slice keeps no slice once it is summed, so sixteen
// open records cost little more than one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_rig.h"
#include "support/nc_builder.h"

namespace vantor::e2e {
namespace {

constexpr int kNlon = 1440, kNlat = 720, kYears = 2;
constexpr int kSamples = 12 * kYears;



// A CMIP-like monthly record: tas (float, K) on a regular quarter-degree grid
// (1440 x 720) with bounds, two years of the noleap calendar in "days since"
// with time bounds, netCDF-4 with one deflated chunk a sample (4 MB as
// read, a few kB on disk: the field is smooth), as archives lay them out.
void write_record(const std::string& path) {
  test::NcBuilder f(path, NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL);
  const int dt = f.dim("time", NC_UNLIMITED), db = f.dim("bnds", 2), dy = f.dim("lat", kNlat),
            dx = f.dim("lon", kNlon);
  const int vt = f.var("time", NC_DOUBLE, {dt});
  f.text(vt, "bounds", "time_bnds");
  f.text(vt, "units", "days since 1850-01-01");
  f.text(vt, "calendar", "noleap");
  f.text(vt, "axis", "T");
  const int vtb = f.var("time_bnds", NC_DOUBLE, {dt, db});
  const int vy = f.var("lat", NC_DOUBLE, {dy});
  f.text(vy, "bounds", "lat_bnds");
  f.text(vy, "units", "degrees_north");
  f.text(vy, "axis", "Y");
  const int vyb = f.var("lat_bnds", NC_DOUBLE, {dy, db});
  const int vx = f.var("lon", NC_DOUBLE, {dx});
  f.text(vx, "bounds", "lon_bnds");
  f.text(vx, "units", "degrees_east");
  f.text(vx, "axis", "X");
  const int vxb = f.var("lon_bnds", NC_DOUBLE, {dx, db});
  const int v = f.var("tas", NC_FLOAT, {dt, dy, dx});
  f.storage(v, {1, kNlat, kNlon}, 1);
  f.text(v, "standard_name", "air_temperature");
  f.text(v, "units", "K");
  f.number(v, "_FillValue", NC_FLOAT, {1.0e20});

  const double dlon = 360.0 / kNlon, dlat = 180.0 / kNlat;
  std::vector<double> lat(kNlat), latb(2 * kNlat), lon(kNlon), lonb(2 * kNlon);
  for (int j = 0; j < kNlat; ++j) {
    latb[2 * j] = -90.0 + j * dlat;
    latb[2 * j + 1] = -90.0 + (j + 1) * dlat;
    lat[j] = 0.5 * (latb[2 * j] + latb[2 * j + 1]);
  }
  for (int i = 0; i < kNlon; ++i) {
    lonb[2 * i] = i * dlon;
    lonb[2 * i + 1] = (i + 1) * dlon;
    lon[i] = 0.5 * (lonb[2 * i] + lonb[2 * i + 1]);
  }
  f.values(vy, lat);
  f.values(vyb, latb);
  f.values(vx, lon);
  f.values(vxb, lonb);

  constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::size_t n = static_cast<std::size_t>(kNlon) * kNlat;
  double day = 0.0;
  for (int t = 0; t < kSamples; ++t) {
    std::vector<double> slice(n);
    for (int j = 0; j < kNlat; ++j) {
      for (int i = 0; i < kNlon; ++i) {
        slice[static_cast<std::size_t>(j) * kNlon + i] = static_cast<float>(
            260.0 + 40.0 * std::cos(lat[j] * 0.0174533) + 0.5 * (t % 12) + (i < kNlon / 2 ? 1.0 : 0.0));
      }
    }
    const auto k = static_cast<std::size_t>(t);
    f.values(v, {k, 0, 0}, {1, static_cast<std::size_t>(kNlat), static_cast<std::size_t>(kNlon)}, std::move(slice));
    const double lo = day, hi = day + kMonthDays[t % 12];
    day = hi;
    f.values(vt, {k}, {1}, {0.5 * (lo + hi)});
    f.values(vtb, {k, 0}, {1, 2}, {lo, hi});
  }
  f.close();
}

class RecordMemory : public ::testing::Test {
 protected:
  // Slot s reads a file of its own: the library shares what it keeps of
  // one file opened twice, so copies of one file would hide the cost.
  static std::string record(int s) { return dir_->file("r" + std::to_string(s) + "/" + kName); }
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    for (int s = 1; s <= 16; ++s) std::filesystem::create_directories(dir_->file("r" + std::to_string(s)));
    write_record(record(1));
    for (int s = 2; s <= 16; ++s) std::filesystem::copy_file(record(1), record(s));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // Runs the program in a working directory of its own on a request of one
  // block per slot 1..slots, each the mean of TS2 over the whole record. Returns
  // the peak resident memory of the program in kB; 0 when it failed.
  long peak_kb(int slots) {
    test::TempDir work;
    {
      std::ofstream site(work.file("vantor.site"));
      for (int s = 1; s <= slots; ++s) {
        site << "slot." << s << ".files = " << record(s) << "\n";
      }
      site << "netcdf_output = off\n";
      std::ofstream req(work.file("request"));
      for (int s = 1; s <= slots; ++s) req << "  pa\n" << panel_line(1, s, 0, 0, 1, 1, 0, {"TS2"}) << "\n*\n";
      req << "==========\n";
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open(work.file("request").c_str(), O_RDONLY);
      const int out = open(work.file("listing").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || chdir(work.path().c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
          dup2(out, 2) < 0) {
        _exit(98);
      }
      execl(VANTOR_EXE, VANTOR_EXE, static_cast<char*>(nullptr));
      _exit(97);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 0;
    std::ifstream lin(work.file("listing"));
    std::string listing((std::istreambuf_iterator<char>(lin)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << listing;
    std::ifstream plot(work.file("data_gcm"));
    int pages = 0;
    for (std::string line; std::getline(plot, line);) pages += line.rfind("title=", 0) == 0 ? 1 : 0;
    EXPECT_EQ(pages, slots);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : 0;
  }

  static constexpr const char* kName = "tas_Amon_memory_historical_r1i1p1f1_gn_185001-185412.nc";
  static inline std::unique_ptr<test::TempDir> dir_;
};

// Every slot's file stays open until the end, and each reads all its 24
// samples: the library's chunk cache would keep what it can of every record
// (sixteen records then take about four times the memory of one, some 17 MB
// more for each further file). The slices are read without it, and the
// arrays a read works in are kept once, not once per file. What the library
// keeps of every open file whatever is read (about 1.3 MB: its metadata
// cache, free lists and indexes) is the rest of the difference, which must
// stay below one inflated slice (4.1 MB) per further file.
TEST_F(RecordMemory, SixteenRecordsTakeLittleMoreThanOne) {
  const long one = peak_kb(1);
  const long sixteen = peak_kb(16);
  ASSERT_GT(one, 0);
  ASSERT_GT(sixteen, 0);
  RecordProperty("one_record_kb", std::to_string(one));
  RecordProperty("sixteen_records_kb", std::to_string(sixteen));
  constexpr long kPerFurtherFileKb = 3 * 1024;
  EXPECT_LE(sixteen - one, 15 * kPerFurtherFileKb) << "one record: " << one << " kB, sixteen: " << sixteen << " kB";
}

}  // namespace
}  // namespace vantor::e2e
