// The input and the floor of bench/cmip_record.sh: a 165-year monthly CMIP-like record at 1 degree.
//
//   vantor-cmip-record write FILE
//       Writes tas (float, K) on the 1-degree grid (360 x 180, first
//       longitude centre 0.5, rows south to north, with bounds), January 1850
//       to December 2014 monthly (1980 samples, noleap calendar, days since
//       1850-01-01, month-long time bounds): netCDF-4, time unlimited, one
//       uncompressed chunk a sample, as a CMIP file is laid out but for the
//       deflation (so that the bytes read are the bytes on disk).
//   vantor-cmip-record floor FILE Y1 Y2 [MONTH]
//       Opens FILE and reads the slices of the years Y1..Y2 (of MONTH only,
//       when given), one slice per read as vantor reads them, and nothing
//       else; prints a checksum so that nothing can be left unread. The
//       reads go through the library's default chunk cache, which copies
//       every chunk into memory kept while the file is open.
//   vantor-cmip-record floor-uncached FILE Y1 Y2 [MONTH]
//       The same with the chunk cache of tas turned off
//       (nc_set_var_chunk_cache size 0), as vantor reads it: each chunk read
//       straight into the slice.
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kNlon = 360, kNlat = 180, kYears = 165, kFirstYear = 1850;
constexpr int kMonths = 12 * kYears;
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "vantor-cmip-record: %s\n", what.c_str());
  std::exit(1);
}

void check(int status, const std::string& what) {
  if (status != NC_NOERR) die(what + ": " + nc_strerror(status));
}

void text(int nc, int var, const char* name, const std::string& value) {
  check(nc_put_att_text(nc, var, name, value.size(), value.c_str()), name);
}

double month_start(int t) {
  double d = 365.0 * (t / 12);
  for (int k = 0; k < t % 12; ++k) d += kMonthDays[k];
  return d;
}

int write_record(const char* path) {
  int nc = -1;
  check(nc_create(path, NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL, &nc), path);
  int old = 0;
  nc_set_fill(nc, NC_NOFILL, &old);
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
  text(nc, vt, "standard_name", "time");
  check(nc_def_var(nc, "time_bnds", NC_DOUBLE, 2, tb_dims, &vtb), "time_bnds");
  check(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dy, &vy), "lat");
  text(nc, vy, "bounds", "lat_bnds");
  text(nc, vy, "units", "degrees_north");
  text(nc, vy, "axis", "Y");
  text(nc, vy, "standard_name", "latitude");
  check(nc_def_var(nc, "lat_bnds", NC_DOUBLE, 2, yb_dims, &vyb), "lat_bnds");
  check(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dx, &vx), "lon");
  text(nc, vx, "bounds", "lon_bnds");
  text(nc, vx, "units", "degrees_east");
  text(nc, vx, "axis", "X");
  text(nc, vx, "standard_name", "longitude");
  check(nc_def_var(nc, "lon_bnds", NC_DOUBLE, 2, xb_dims, &vxb), "lon_bnds");
  check(nc_def_var(nc, "tas", NC_FLOAT, 3, dims, &v), "tas");
  const std::size_t chunk[3] = {1, kNlat, kNlon};
  check(nc_def_var_chunking(nc, v, NC_CHUNKED, chunk), "chunking");
  text(nc, v, "standard_name", "air_temperature");
  text(nc, v, "long_name", "Near-Surface Air Temperature");
  text(nc, v, "units", "K");
  text(nc, v, "cell_methods", "area: time: mean");
  const float fill = 1.0e20f;
  check(nc_def_var_fill(nc, v, 0, &fill), "_FillValue");
  text(nc, NC_GLOBAL, "Conventions", "CF-1.7");
  text(nc, NC_GLOBAL, "title", "a 165-year monthly record at 1 degree for bench/cmip_record.sh");
  check(nc_enddef(nc), "define mode");

  std::vector<double> lat(kNlat), latb(2 * kNlat), lon(kNlon), lonb(2 * kNlon);
  for (int j = 0; j < kNlat; ++j) {
    lat[j] = -89.5 + j;
    latb[2 * j] = -90.0 + j;
    latb[2 * j + 1] = -89.0 + j;
  }
  for (int i = 0; i < kNlon; ++i) {
    lon[i] = 0.5 + i;
    lonb[2 * i] = i;
    lonb[2 * i + 1] = i + 1.0;
  }
  check(nc_put_var_double(nc, vy, lat.data()), "lat");
  check(nc_put_var_double(nc, vyb, latb.data()), "lat_bnds");
  check(nc_put_var_double(nc, vx, lon.data()), "lon");
  check(nc_put_var_double(nc, vxb, lonb.data()), "lon_bnds");

  // A smooth climate: the latitude profile, a seasonal cycle of the
  // hemispheres, a wave of the continents, a warming since 1960 and a wave
  // of each month.
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  std::vector<float> slice(static_cast<std::size_t>(kNlon) * kNlat);
  for (int t = 0; t < kMonths; ++t) {
    const double year = kFirstYear + (t + 0.5) / 12.0;
    const double season = std::cos(2.0 * 3.14159265358979323846 * ((t % 12) + 0.5 - 6.5) / 12.0);
    const double warm = year > 1960.0 ? 0.02 * (year - 1960.0) : 0.0;
    const double phase = 0.7 * t;
    for (int j = 0; j < kNlat; ++j) {
      const double s = std::sin(lat[j] * kRad);
      const double base = 301.0 - 45.0 * s * s + 14.0 * s * season * std::fabs(s) + warm;
      for (int i = 0; i < kNlon; ++i) {
        const double wave = 3.0 * std::cos(2.0 * lon[i] * kRad) * (1.0 - s * s) + 0.8 * std::sin(lon[i] * kRad + phase) * s;
        slice[static_cast<std::size_t>(j) * kNlon + i] = static_cast<float>(base + wave);
      }
    }
    const std::size_t start[3] = {static_cast<std::size_t>(t), 0, 0}, count[3] = {1, kNlat, kNlon};
    check(nc_put_vara_float(nc, v, start, count, slice.data()), "tas");
    const double tb[2] = {month_start(t), month_start(t + 1)};
    const double mid = 0.5 * (tb[0] + tb[1]);
    const std::size_t ts[1] = {static_cast<std::size_t>(t)}, tc[1] = {1};
    check(nc_put_vara_double(nc, vt, ts, tc, &mid), "time");
    const std::size_t bs[2] = {static_cast<std::size_t>(t), 0}, bc[2] = {1, 2};
    check(nc_put_vara_double(nc, vtb, bs, bc, tb), "time_bnds");
  }
  check(nc_close(nc), path);
  return 0;
}

int read_floor(int argc, char** argv, bool cached) {
  if (argc != 5 && argc != 6) die("usage: floor FILE Y1 Y2 [MONTH]");
  const int y1 = std::atoi(argv[3]), y2 = std::atoi(argv[4]);
  const int month = argc == 6 ? std::atoi(argv[5]) : 0;
  int nc = -1, v = -1;
  check(nc_open(argv[2], NC_NOWRITE, &nc), argv[2]);
  check(nc_inq_varid(nc, "tas", &v), "tas");
  if (!cached) check(nc_set_var_chunk_cache(nc, v, 0, 1, 1.0f), "chunk cache");
  std::vector<float> slice(static_cast<std::size_t>(kNlon) * kNlat);
  double sum = 0.0;
  for (int y = y1; y <= y2; ++y) {
    for (int m = 1; m <= 12; ++m) {
      if (month != 0 && m != month) continue;
      const std::size_t start[3] = {static_cast<std::size_t>(12 * (y - kFirstYear) + m - 1), 0, 0};
      const std::size_t count[3] = {1, kNlat, kNlon};
      check(nc_get_vara_float(nc, v, start, count, slice.data()), "tas");
      for (float x : slice) sum += x;
    }
  }
  nc_close(nc);
  std::printf("%.6e\n", sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 3) return write_record(argv[2]);
  if (mode == "floor") return read_floor(argc, argv, true);
  if (mode == "floor-uncached") return read_floor(argc, argv, false);
  die("usage: vantor-cmip-record write FILE | floor FILE Y1 Y2 [MONTH] | floor-uncached FILE Y1 Y2 [MONTH]");
}
