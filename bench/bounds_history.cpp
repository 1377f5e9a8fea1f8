// Writes the history files of bench/bounds.sh: large grids, long records and
// many levels, one horizontal slice at a time, so that the writer itself stays
// small whatever the file's size.
//
//   vantor-bounds-history FILE NLON NLAT NLEV NTIM [--member M] [--only-level K]
//
// The file (netCDF classic; the 64-bit offset variant when it passes 2 GiB)
// has dimensions "lon", "lat", "lev" (only when NLEV > 0) and "time", each
// with its 1-D coordinate variable, and single-precision fields:
//   TS  (time, lat, lon), "K": a smooth surface temperature with a seasonal
//       cycle; member M (default 0) adds its own perturbation, so that an
//       ensemble of members has a non-zero spread;
//   ORO (time, lat, lon), "FLAG": land-sea codes 0 and 1, on the 96 x 48
//       grid only (the program needs a mask there);
//   T   (time, lev, lat, lon), "K": when NLEV > 0.
// Times are (k - 0.5) * 365 / 12 days, k = 1..NTIM (mid-month for 12
// samples); levels are 10 k - 5.
//
// --only-level K writes T only at level K (and the very last slice, so that
// the file has its full length); the library's prefill is off, so the other
// slices are holes that read as zeros and take no disk space. The program
// reads one level of T, one slice per read, so a job on level K reads
// exactly the bytes of a fully written file.
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "vantor-bounds-history: %s\n", what.c_str());
  std::exit(1);
}

void check(int status, const std::string& what) {
  if (status != NC_NOERR) die(what + ": " + nc_strerror(status));
}

int positive(const char* arg, const char* what, bool zero_ok = false) {
  char* end = nullptr;
  const long v = std::strtol(arg, &end, 10);
  if (*arg == '\0' || *end != '\0' || v < (zero_ok ? 0 : 1) || v > 100000) die(std::string("bad ") + what + ": " + arg);
  return static_cast<int>(v);
}

constexpr double kPi = 3.14159265358979323846;

struct Grid {
  int nlon, nlat;
  std::vector<double> lon, lat;  // degrees: columns from 0 eastward, rows south to north
};

Grid make_grid(int nlon, int nlat) {
  Grid g{nlon, nlat, {}, {}};
  for (int i = 0; i < nlon; ++i) g.lon.push_back(360.0 * i / nlon);
  for (int j = 0; j < nlat; ++j) g.lat.push_back(-90.0 + 180.0 * (j + 0.5) / nlat);
  return g;
}

double rad(double deg) { return deg * kPi / 180.0; }

// Surface temperature at column i, row j, sample t (0-based) of member m.
double ts(const Grid& g, int i, int j, int t, int m) {
  const double phi = rad(g.lat[j]), lam = rad(g.lon[i]);
  const double season = std::cos(2.0 * kPi * (t + 0.5) / 12.0 - 0.3);
  return 300.0 - 45.0 * std::sin(phi) * std::sin(phi) + 4.0 * std::cos(2.0 * lam) * std::cos(phi) -
         12.0 * season * std::sin(phi) + 0.4 * m * std::cos(3.0 * lam + m) * std::cos(phi);
}

// Air temperature at level k (1-based, top down).
double air(const Grid& g, int i, int j, int k, int t, int nlev) {
  return ts(g, i, j, t, 0) - 60.0 * (1.0 - static_cast<double>(k) / nlev);
}

int land(const Grid& g, int i, int j) {
  const double phi = rad(g.lat[j]), lam = rad(g.lon[i]);
  return std::sin(2.0 * lam) * std::cos(phi) + 0.3 * std::sin(3.0 * phi) > 0.25 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) die("usage: FILE NLON NLAT NLEV NTIM [--member M] [--only-level K]");
  const std::string path = argv[1];
  const int nlon = positive(argv[2], "NLON"), nlat = positive(argv[3], "NLAT");
  const int nlev = positive(argv[4], "NLEV", true), ntim = positive(argv[5], "NTIM");
  int member = 0, only = 0;
  for (int a = 6; a < argc; ++a) {
    const std::string opt = argv[a];
    if (a + 1 >= argc) die("option without a value: " + opt);
    if (opt == "--member") {
      member = positive(argv[++a], "member", true);
    } else if (opt == "--only-level") {
      only = positive(argv[++a], "level");
      if (only > nlev) die("--only-level beyond the levels");
    } else {
      die("unknown option " + opt);
    }
  }
  const Grid g = make_grid(nlon, nlat);
  const bool mask = nlon == 96 && nlat == 48;
  const std::size_t slice = static_cast<std::size_t>(nlon) * static_cast<std::size_t>(nlat);
  const double bytes = 4.0 * static_cast<double>(slice) * ntim * (2 + (mask ? 1 : 0) + nlev);

  int nc = -1;
  check(nc_create(path.c_str(), NC_CLOBBER | (bytes > 2.0e9 ? NC_64BIT_OFFSET : 0), &nc), path);
  int old_fill = 0;
  check(nc_set_fill(nc, NC_NOFILL, &old_fill), "nofill");
  int dlon, dlat, dlev = -1, dtim;
  check(nc_def_dim(nc, "lon", static_cast<std::size_t>(nlon), &dlon), "lon");
  check(nc_def_dim(nc, "lat", static_cast<std::size_t>(nlat), &dlat), "lat");
  if (nlev > 0) check(nc_def_dim(nc, "lev", static_cast<std::size_t>(nlev), &dlev), "lev");
  check(nc_def_dim(nc, "time", static_cast<std::size_t>(ntim), &dtim), "time");
  auto var = [&](const char* name, std::vector<int> dims, const char* units) {
    int v = -1;
    check(nc_def_var(nc, name, NC_FLOAT, static_cast<int>(dims.size()), dims.data(), &v), name);
    std::string u = units;
    check(nc_put_att_text(nc, v, "units", u.size(), u.c_str()), name);
    return v;
  };
  const int vlon = var("lon", {dlon}, "degrees_east");
  const int vlat = var("lat", {dlat}, "degrees_north");
  const int vlev = nlev > 0 ? var("lev", {dlev}, "level") : -1;
  const int vtim = var("time", {dtim}, "days");
  const int vts = var("TS", {dtim, dlat, dlon}, "K");
  const int voro = mask ? var("ORO", {dtim, dlat, dlon}, "FLAG") : -1;
  const int vt = nlev > 0 ? var("T", {dtim, dlev, dlat, dlon}, "K") : -1;
  const std::string title = "bounds benchmark " + std::to_string(nlon) + " x " + std::to_string(nlat) + " member " +
                            std::to_string(member);
  check(nc_put_att_text(nc, NC_GLOBAL, "title", title.size(), title.c_str()), "title");
  check(nc_enddef(nc), path);

  std::vector<float> buf;
  auto put_coord = [&](int v, const std::vector<double>& x) {
    buf.assign(x.begin(), x.end());
    check(nc_put_var_float(nc, v, buf.data()), "coordinate");
  };
  put_coord(vlon, g.lon);
  put_coord(vlat, g.lat);
  if (nlev > 0) {
    std::vector<double> lev;
    for (int k = 1; k <= nlev; ++k) lev.push_back(10.0 * k - 5.0);
    put_coord(vlev, lev);
  }
  std::vector<double> time;
  for (int t = 1; t <= ntim; ++t) time.push_back((t - 0.5) * 365.0 / 12.0);
  put_coord(vtim, time);

  buf.resize(slice);
  auto fill = [&](auto f) {
    for (int j = 0; j < nlat; ++j)
      for (int i = 0; i < nlon; ++i) buf[static_cast<std::size_t>(j) * nlon + i] = static_cast<float>(f(i, j));
  };
  for (int t = 0; t < ntim; ++t) {
    const std::size_t start3[3] = {static_cast<std::size_t>(t), 0, 0};
    const std::size_t count3[3] = {1, static_cast<std::size_t>(nlat), static_cast<std::size_t>(nlon)};
    fill([&](int i, int j) { return ts(g, i, j, t % 12, member); });
    check(nc_put_vara_float(nc, vts, start3, count3, buf.data()), "TS");
    if (mask) {
      fill([&](int i, int j) { return land(g, i, j); });
      check(nc_put_vara_float(nc, voro, start3, count3, buf.data()), "ORO");
    }
    for (int k = 1; k <= nlev; ++k) {
      if (only > 0 && k != only && !(t == ntim - 1 && k == nlev)) continue;
      const std::size_t start4[4] = {static_cast<std::size_t>(t), static_cast<std::size_t>(k - 1), 0, 0};
      const std::size_t count4[4] = {1, 1, static_cast<std::size_t>(nlat), static_cast<std::size_t>(nlon)};
      fill([&](int i, int j) { return air(g, i, j, k, t % 12, nlev); });
      check(nc_put_vara_float(nc, vt, start4, count4, buf.data()), "T");
    }
  }
  check(nc_close(nc), path);
  return 0;
}
