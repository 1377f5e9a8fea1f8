// The floor of a benchmark job: start, open the job's input files and read exactly the bytes it needs.
//
//   vantor-floor netcdf VAR[,VAR...] LEVEL FIRST LAST FILE [FILE...]
//       Opens each netCDF file and reads, for each variable, the horizontal
//       slices of samples FIRST..LAST (1-based) at LEVEL (1-based; 0 for a
//       variable without levels), one slice per read as the program does,
//       through the library's default chunk cache (netCDF-4 files).
//   vantor-floor netcdf-uncached VAR[,VAR...] LEVEL FIRST LAST FILE [FILE...]
//       The same with each variable's chunk cache turned off
//       (nc_set_var_chunk_cache size 0) before its first read, as the program
//       reads files it reads by their coordinates. Files of the classic
//       formats have no chunk cache: both modes read them alike.
//   vantor-floor text FILE
//       Reads the climatology text file once and parses every five-column
//       integer after its two header lines.
//   vantor-floor cru2nc IN OUT
//       Not a floor: converts a climatology text file into netCDF (720 x 360
//       x 12, degrees or mm/day or fraction by the file, -9999 missing) for
//       the CDO side of the benchmark.
//
// Each mode prints one checksum so that nothing can be left unread.
#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "vantor-floor: %s\n", what.c_str());
  std::exit(1);
}

void check(int status, const std::string& what) {
  if (status != NC_NOERR) die(what + ": " + nc_strerror(status));
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t a = 0;
  for (std::size_t b; (b = s.find(sep, a)) != std::string::npos; a = b + 1) out.push_back(s.substr(a, b - a));
  out.push_back(s.substr(a));
  return out;
}

int netcdf_floor(int argc, char** argv, bool cached) {
  if (argc < 7) die("usage: netcdf VAR[,VAR...] LEVEL FIRST LAST FILE...");
  const auto vars = split(argv[2], ',');
  const int level = std::atoi(argv[3]);
  const int first = std::atoi(argv[4]);
  const int last = std::atoi(argv[5]);
  std::vector<float> slice;
  double sum = 0.0;
  for (int f = 6; f < argc; ++f) {
    int nc = -1;
    check(nc_open(argv[f], NC_NOWRITE, &nc), argv[f]);
    int dlon = -1, dlat = -1;
    std::size_t nlon = 0, nlat = 0;
    check(nc_inq_dimid(nc, "lon", &dlon), "lon");
    check(nc_inq_dimid(nc, "lat", &dlat), "lat");
    nc_inq_dimlen(nc, dlon, &nlon);
    nc_inq_dimlen(nc, dlat, &nlat);
    slice.resize(nlon * nlat);
    for (const auto& v : vars) {
      int id = -1;
      check(nc_inq_varid(nc, v.c_str(), &id), v);
      if (!cached) nc_set_var_chunk_cache(nc, id, 0, 1, 1.0f);  // fails harmlessly on a classic file
      for (int t = first; t <= last; ++t) {
        if (level > 0) {
          const std::size_t start[4] = {static_cast<std::size_t>(t - 1), static_cast<std::size_t>(level - 1), 0, 0};
          const std::size_t count[4] = {1, 1, nlat, nlon};
          check(nc_get_vara_float(nc, id, start, count, slice.data()), v);
        } else {
          const std::size_t start[3] = {static_cast<std::size_t>(t - 1), 0, 0};
          const std::size_t count[3] = {1, nlat, nlon};
          check(nc_get_vara_float(nc, id, start, count, slice.data()), v);
        }
        for (float x : slice) sum += x;
      }
    }
    nc_close(nc);
  }
  std::printf("%.6e\n", sum);
  return 0;
}

std::vector<char> read_file(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) die(std::string("cannot open ") + path);
  std::vector<char> data;
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

// Every five-column integer of every line after the two header lines, in file order.
template <class Sink>
void parse_text(const std::vector<char>& data, Sink sink) {
  std::size_t p = 0;
  for (int h = 0; h < 2 && p < data.size(); ++h) {
    while (p < data.size() && data[p] != '\n') ++p;
    ++p;
  }
  while (p < data.size()) {
    std::size_t e = p;
    while (e < data.size() && data[e] != '\n') ++e;
    for (std::size_t a = p; a + 5 <= e; a += 5) {
      int v = 0;
      bool neg = false;
      for (std::size_t k = a; k < a + 5; ++k) {
        const char c = data[k];
        if (c == '-') neg = true;
        else if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
      }
      sink(neg ? -v : v);
    }
    p = e + 1;
  }
}

int text_floor(int argc, char** argv) {
  if (argc != 3) die("usage: text FILE");
  const std::vector<char> data = read_file(argv[2]);
  long long sum = 0, n = 0;
  parse_text(data, [&](int v) {
    sum += v;
    ++n;
  });
  std::printf("%lld %lld\n", n, sum);
  return 0;
}

int cru_to_netcdf(int argc, char** argv) {
  if (argc != 4) die("usage: cru2nc IN OUT");
  const std::vector<char> data = read_file(argv[2]);
  const std::string name = argv[2];
  const bool cloud = name.find("ccld") != std::string::npos;
  const bool precip = name.find("cpre") != std::string::npos;
  const double divisor = cloud ? 100.0 : 10.0;
  const char* var = cloud ? "COBS" : (precip ? "POBS" : "TOBS");
  const char* units = cloud ? "1" : (precip ? "mm/day" : "degC");
  constexpr int nlon = 720, nlat = 360;
  std::vector<float> values(static_cast<std::size_t>(nlon) * nlat * 12);
  std::size_t k = 0;
  parse_text(data, [&](int v) {
    if (k >= values.size()) return;
    // The file runs from the northernmost row; the netCDF form from the southernmost.
    const std::size_t month = k / (nlon * nlat);
    const std::size_t row = (k / nlon) % nlat;
    const std::size_t col = k % nlon;
    const std::size_t at = month * nlon * nlat + (nlat - 1 - row) * nlon + col;
    values[at] = v == -9999 ? -9999.0f : static_cast<float>(v / divisor);
    ++k;
  });
  if (k != values.size()) die("the climatology file holds fewer than 720 x 360 x 12 values");
  int nc = -1, dlon, dlat, dtime, vlon, vlat, vtime, vid;
  check(nc_create(argv[3], NC_CLOBBER, &nc), argv[3]);
  check(nc_def_dim(nc, "lon", nlon, &dlon), "lon");
  check(nc_def_dim(nc, "lat", nlat, &dlat), "lat");
  check(nc_def_dim(nc, "time", 12, &dtime), "time");
  check(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dlon, &vlon), "lon");
  check(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dlat, &vlat), "lat");
  check(nc_def_var(nc, "time", NC_DOUBLE, 1, &dtime, &vtime), "time");
  const int dims[3] = {dtime, dlat, dlon};
  check(nc_def_var(nc, var, NC_FLOAT, 3, dims, &vid), var);
  nc_put_att_text(nc, vlon, "units", 12, "degrees_east");
  nc_put_att_text(nc, vlat, "units", 13, "degrees_north");
  nc_put_att_text(nc, vtime, "units", 30, "days since 1990-01-01 00:00:00");
  nc_put_att_text(nc, vtime, "calendar", 6, "noleap");
  nc_put_att_text(nc, vid, "units", std::strlen(units), units);
  const float fill = -9999.0f;
  nc_put_att_float(nc, vid, "_FillValue", NC_FLOAT, 1, &fill);
  nc_put_att_float(nc, vid, "missing_value", NC_FLOAT, 1, &fill);
  check(nc_enddef(nc), "define mode");
  std::vector<double> lon(nlon), lat(nlat), time(12);
  for (int i = 0; i < nlon; ++i) lon[static_cast<std::size_t>(i)] = 0.25 + 0.5 * i;
  for (int j = 0; j < nlat; ++j) lat[static_cast<std::size_t>(j)] = -89.75 + 0.5 * j;
  const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  double start = 0.0;
  for (int m = 0; m < 12; ++m) {
    time[static_cast<std::size_t>(m)] = start + 0.5 * days[m];
    start += days[m];
  }
  check(nc_put_var_double(nc, vlon, lon.data()), "lon");
  check(nc_put_var_double(nc, vlat, lat.data()), "lat");
  check(nc_put_var_double(nc, vtime, time.data()), "time");
  check(nc_put_var_float(nc, vid, values.data()), var);
  check(nc_close(nc), argv[3]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) die("usage: vantor-floor netcdf|netcdf-uncached|text|cru2nc ...");
  const std::string mode = argv[1];
  if (mode == "netcdf") return netcdf_floor(argc, argv, true);
  if (mode == "netcdf-uncached") return netcdf_floor(argc, argv, false);
  if (mode == "text") return text_floor(argc, argv);
  if (mode == "cru2nc") return cru_to_netcdf(argc, argv);
  die("unknown mode " + mode);
}
