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

namespace vantor::e2e {
namespace {

constexpr int kNlon = 1440, kNlat = 720, kYears = 2;
constexpr int kSamples = 12 * kYears;

void check(int status, const std::string& what) { ASSERT_EQ(status, NC_NOERR) << what << ": " << nc_strerror(status); }

void text(int nc, int var, const char* name, const std::string& value) {
  check(nc_put_att_text(nc, var, name, value.size(), value.c_str()), name);
}

// A CMIP-like monthly record: tas (float, K) on a regular quarter-degree grid
// (1440 x 720) with bounds, two years of the noleap calendar in "days since"
// with time bounds, netCDF-4 with one deflated chunk a sample (4 MB as
// read, a few kB on disk: the field is smooth), as archives lay them out.
void write_record(const std::string& path) {
  int nc = -1;
  check(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL, &nc), path);
  int dt, db, dy, dx;
  check(nc_def_dim(nc, "time", NC_UNLIMITED, &dt), "time");
  check(nc_def_dim(nc, "bnds", 2, &db), "bnds");
  check(nc_def_dim(nc, "lat", kNlat, &dy), "lat");
  check(nc_def_dim(nc, "lon", kNlon, &dx), "lon");
  int vt, vtb, vy, vyb, vx, vxb, v;
  const int tb_dims[2] = {dt, db}, yb_dims[2] = {dy, db}, xb_dims[2] = {dx, db}, dims[3] = {dt, dy, dx};
  check(nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt), "time");
  text(nc, vt, "bounds", "time_bnds");
  text(nc, vt, "units", "days since 1850-01-01");
  text(nc, vt, "calendar", "noleap");
  text(nc, vt, "axis", "T");
  check(nc_def_var(nc, "time_bnds", NC_DOUBLE, 2, tb_dims, &vtb), "time_bnds");
  check(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dy, &vy), "lat");
  text(nc, vy, "bounds", "lat_bnds");
  text(nc, vy, "units", "degrees_north");
  text(nc, vy, "axis", "Y");
  check(nc_def_var(nc, "lat_bnds", NC_DOUBLE, 2, yb_dims, &vyb), "lat_bnds");
  check(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dx, &vx), "lon");
  text(nc, vx, "bounds", "lon_bnds");
  text(nc, vx, "units", "degrees_east");
  text(nc, vx, "axis", "X");
  check(nc_def_var(nc, "lon_bnds", NC_DOUBLE, 2, xb_dims, &vxb), "lon_bnds");
  check(nc_def_var(nc, "tas", NC_FLOAT, 3, dims, &v), "tas");
  const std::size_t chunk[3] = {1, kNlat, kNlon};
  check(nc_def_var_chunking(nc, v, NC_CHUNKED, chunk), "chunking");
  check(nc_def_var_deflate(nc, v, 1, 1, 1), "deflation");
  text(nc, v, "standard_name", "air_temperature");
  text(nc, v, "units", "K");
  const float fill = 1.0e20f;
  check(nc_def_var_fill(nc, v, 0, &fill), "_FillValue");
  check(nc_enddef(nc), "define mode");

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
  check(nc_put_var_double(nc, vy, lat.data()), "lat");
  check(nc_put_var_double(nc, vyb, latb.data()), "lat_bnds");
  check(nc_put_var_double(nc, vx, lon.data()), "lon");
  check(nc_put_var_double(nc, vxb, lonb.data()), "lon_bnds");

  constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<float> slice(static_cast<std::size_t>(kNlon) * kNlat);
  double day = 0.0;
  for (int t = 0; t < kSamples; ++t) {
    for (int j = 0; j < kNlat; ++j) {
      for (int i = 0; i < kNlon; ++i) {
        slice[static_cast<std::size_t>(j) * kNlon + i] = static_cast<float>(
            260.0 + 40.0 * std::cos(lat[j] * 0.0174533) + 0.5 * (t % 12) + (i < kNlon / 2 ? 1.0 : 0.0));
      }
    }
    const std::size_t start[3] = {static_cast<std::size_t>(t), 0, 0}, count[3] = {1, kNlat, kNlon};
    check(nc_put_vara_float(nc, v, start, count, slice.data()), "tas");
    const double tb[2] = {day, day + kMonthDays[t % 12]};
    const double mid = 0.5 * (tb[0] + tb[1]);
    day = tb[1];
    const std::size_t ts[1] = {static_cast<std::size_t>(t)}, tc[1] = {1};
    check(nc_put_vara_double(nc, vt, ts, tc, &mid), "time");
    const std::size_t bs[2] = {static_cast<std::size_t>(t), 0}, bc[2] = {1, 2};
    check(nc_put_vara_double(nc, vtb, bs, bc, tb), "time_bnds");
  }
  check(nc_close(nc), path);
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
