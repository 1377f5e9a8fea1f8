// Area-conservative averaging from a grid given by its cell edges onto the standard grid.
#include "history/cf_regrid.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "history/grid_catalogue.h"
#include "history/overlay_map.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// n + 1 longitude edges of equal columns, the first at `first` degrees.
std::vector<double> lon_edges(int n, double first) {
  std::vector<double> e(static_cast<size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) e[static_cast<size_t>(k)] = first + 360.0 * k / n;
  return e;
}

// m + 1 latitude edges of equal rows from pole to pole.
std::vector<double> lat_edges(int m) {
  std::vector<double> e(static_cast<size_t>(m) + 1);
  for (int k = 0; k <= m; ++k) e[static_cast<size_t>(k)] = -90.0 + 180.0 * k / m;
  return e;
}

// m + 1 latitude edges of a grid whose first and last rows are centred on the
// poles: the outer edges lie half a row beyond the poles.
std::vector<double> lat_edges_with_poles(int m) {
  const double d = 180.0 / (m - 1);
  std::vector<double> e(static_cast<size_t>(m) + 1);
  for (int k = 0; k <= m; ++k) e[static_cast<size_t>(k)] = -90.0 + (k - 0.5) * d;
  return e;
}

// The standard grid's own edges in degrees.
std::vector<double> standard_lon_edges() {
  std::vector<double> e;
  for (double b : RegridTarget::standard().lon_edges) e.push_back(b / kTwoPi * 360.0);
  return e;
}
std::vector<double> standard_lat_edges() {
  std::vector<double> e;
  for (double s : RegridTarget::standard().sin_lat_edges) e.push_back(std::asin(std::clamp(s, -1.0, 1.0)) * kDeg);
  return e;
}

std::vector<double> random_field(size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-50.0, 350.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}

// The area-weighted mean of a field over the cells with the given edges
// (longitudes in degrees, latitudes in degrees clipped to the poles).
double source_mean(const std::vector<double>& v, const std::vector<double>& lon, const std::vector<double>& lat) {
  const size_t n = lon.size() - 1, m = lat.size() - 1;
  double s = 0.0, a = 0.0;
  for (size_t j = 0; j < m; ++j) {
    const double ds =
        std::sin(std::clamp(lat[j + 1], -90.0, 90.0) / kDeg) - std::sin(std::clamp(lat[j], -90.0, 90.0) / kDeg);
    for (size_t i = 0; i < n; ++i) {
      const double w = ds * (lon[i + 1] - lon[i]);
      s += w * v[i + n * j];
      a += w;
    }
  }
  return s / a;
}

// The area-weighted mean of a field on the standard grid's cells.
double target_mean(const std::vector<double>& g) {
  const RegridTarget t = RegridTarget::standard();
  double s = 0.0, a = 0.0;
  for (int j = 0; j < t.nlat(); ++j) {
    for (int i = 0; i < t.nlon(); ++i) {
      const double w = (t.sin_lat_edges[j + 1] - t.sin_lat_edges[j]) * (t.lon_edges[i + 1] - t.lon_edges[i]);
      s += w * g[static_cast<size_t>(i + t.nlon() * j)];
      a += w;
    }
  }
  return s / a;
}

std::vector<double> regrid(const CfRegrid& map, const std::vector<double>& field, double vmiss = -999.0) {
  std::vector<double> out(map.target_size(), 12345.0);
  map.apply(field, out, vmiss);
  return out;
}

struct Grid {
  const char* name;
  std::vector<double> lon, lat;
};

// Source grids of several kinds: finer and coarser than the standard grid,
// columns starting on longitude 0, half a column off it, at 180 or anywhere,
// rows centred on the poles (outer edges beyond them), rows of unequal height.
std::vector<Grid> source_grids() {
  std::vector<double> uneven = lat_edges(60);
  for (size_t k = 1; k + 1 < uneven.size(); ++k) uneven[k] += 0.9 * std::sin(0.7 * static_cast<double>(k));
  return {
      {"192x144", lon_edges(192, 0.0), lat_edges(144)},
      {"144x72 centred on 0", lon_edges(144, -1.25), lat_edges(72)},
      {"1440x721 with poles", lon_edges(1440, -0.125), lat_edges_with_poles(721)},
      {"360x180 from 180", lon_edges(360, 180.0), lat_edges(180)},
      {"40x20 coarser", lon_edges(40, 17.3), lat_edges(20)},
      {"97x60 uneven rows", lon_edges(97, 351.7), uneven},
  };
}

TEST(CfRegrid, KeepsConstantsAndTheGlobalMean) {
  for (const Grid& g : source_grids()) {
    SCOPED_TRACE(g.name);
    const CfRegrid map(g.lon, g.lat, g.name);
    ASSERT_EQ(map.target_size(), 96u * 48u);
    const std::vector<double> constant(map.source_size(), 273.15);
    for (double v : regrid(map, constant)) ASSERT_NEAR(v, 273.15, 273.15 * 1e-13);

    const std::vector<double> field = random_field(map.source_size(), 7);
    const std::vector<double> out = regrid(map, field);
    const double want = source_mean(field, g.lon, g.lat);
    EXPECT_NEAR(target_mean(out), want, std::fabs(want) * 1e-12);
  }
}

// Every target cell is tiled by its overlaps, and every source cell is shared
// out among the target cells without loss: the map is a partition of the sphere.
TEST(CfRegrid, OverlapsPartitionBothGrids) {
  for (const Grid& g : source_grids()) {
    SCOPED_TRACE(g.name);
    const CfRegrid map(g.lon, g.lat, g.name);
    const size_t n = g.lon.size() - 1;
    std::vector<double> shared(map.source_size(), 0.0);
    for (size_t c = 0; c < map.target_size(); ++c) {
      double a = 0.0;
      for (const RegridOverlap& o : map.overlaps(c)) {
        ASSERT_GT(o.area, 0.0);
        shared[static_cast<size_t>(o.cell)] += o.area;
        a += o.area;
      }
      ASSERT_NEAR(a, map.target_area(c), 1e-13) << "target cell " << c;
    }
    for (size_t c = 0; c < shared.size(); ++c) {
      const size_t i = c % n, j = c / n;
      const double area =
          (g.lon[i + 1] - g.lon[i]) / 360.0 * kTwoPi *
          (std::sin(std::clamp(g.lat[j + 1], -90.0, 90.0) / kDeg) - std::sin(std::clamp(g.lat[j], -90.0, 90.0) / kDeg));
      ASSERT_NEAR(shared[c], area, 1e-13) << "source cell " << c;
    }
  }
}

TEST(CfRegrid, StandardGridComesBackUnchanged) {
  const std::vector<double> lon = standard_lon_edges(), lat = standard_lat_edges();
  const CfRegrid map(lon, lat, "standard");
  std::vector<double> field = random_field(map.source_size(), 11);
  field[100] = -999.0;
  field[200] = -1.0e20;
  const std::vector<double> out = regrid(map, field);
  for (size_t c = 0; c < out.size(); ++c) {
    ASSERT_EQ(map.overlaps(c).size(), 1u) << c;
    if (c == 100 || c == 200) {
      EXPECT_EQ(out[c], -1.0e20);
    } else {
      ASSERT_EQ(out[c], field[c]) << c;
    }
  }
}

// The same field described from another first column gives the same result.
TEST(CfRegrid, FirstColumnDoesNotMatter) {
  struct Case {
    const char* name;
    int n, m;
    double first;  // first edge of the reference description
    int roll;      // columns the other description starts later
    double other;  // its first edge
  };
  const Case cases[] = {
      {"aligned, from 180", 192, 96, 0.0, 96, 180.0},
      {"half a column off, across 0", 192, 96, 0.9375, 191, 359.0625},
      {"half a column off, negative first edge", 192, 96, 0.9375, 191, -0.9375},
      {"0.25 degree centred on 0", 1440, 90, -0.125, 720, 179.875},
      {"anywhere", 144, 72, 13.7, 50, 138.7},
      // Edges a rounding error off the standard grid's are those edges.
      {"a hair west of 0", 96, 48, 0.0, 0, -1e-11},
      {"a hair east of 0", 96, 48, 0.0, 0, 1e-11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CfRegrid ref(lon_edges(c.n, c.first), lat_edges(c.m), "reference");
    const CfRegrid rolled(lon_edges(c.n, c.other), lat_edges(c.m), "rolled");
    const std::vector<double> field = random_field(ref.source_size(), 3);
    std::vector<double> moved(field.size());
    for (int j = 0; j < c.m; ++j) {
      for (int i = 0; i < c.n; ++i)
        moved[static_cast<size_t>(i + c.n * j)] = field[static_cast<size_t>((i + c.roll) % c.n + c.n * j)];
    }
    const std::vector<double> a = regrid(ref, field), b = regrid(rolled, moved);
    for (size_t k = 0; k < a.size(); ++k) ASSERT_NEAR(a[k], b[k], 1e-12 * std::fabs(a[k])) << k;
  }
}

// Where the edges are those of a fine grid the overlay map knows, the result
// is that of its area average with missing values. (The overlay map places
// the fine rows with the catalogue's pi of 15 digits, which moves the edges
// by about 1e-15 and the results, of a few hundred, by up to some 1e-11.)
TEST(CfRegrid, AgreesWithTheOverlayMap) {
  for (const auto& [n, m] : {std::pair{192, 96}, std::pair{360, 180}, std::pair{720, 360}}) {
    SCOPED_TRACE(std::to_string(n) + "x" + std::to_string(m));
    const CfRegrid map(lon_edges(n, 0.0), lat_edges(m), "fine");
    std::vector<double> field = random_field(map.source_size(), 5);
    for (size_t c = 0; c < field.size(); c += 7) field[c] = -999.0;
    for (size_t c = 0; c < static_cast<size_t>(n) * 5; ++c) field[c] = -999.0;  // five rows from the South Pole
    auto overlay = std::make_unique<OverlayMap>();
    overlay->setmap(96, 48, n, m, 0);
    std::vector<double> want(96 * 48);
    overlay->ltog2(field.data(), want.data(), 0, {96, 48, n, m}, -999.0);
    const std::vector<double> got = regrid(map, field);
    for (size_t c = 0; c < got.size(); ++c) {
      if (want[c] == -999.0) {
        EXPECT_EQ(got[c], -1.0e20) << c;
      } else {
        ASSERT_NEAR(got[c], want[c], 1e-10) << c;
      }
    }
  }
}

TEST(CfRegrid, MissingValuesAreLeftOut) {
  // 192 x 96: two source columns under each target column, even ones 1, odd ones 3.
  const int n = 192, m = 96;
  const CfRegrid map(lon_edges(n, 0.0), lat_edges(m), "two columns");
  std::vector<double> field(map.source_size());
  for (size_t c = 0; c < field.size(); ++c) field[c] = (c % 2 == 0) ? 1.0 : 3.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double missing[] = {-999.0, -1.0e20, nan, inf, -inf};
  for (int j = 0; j < m; ++j) {
    const size_t row = static_cast<size_t>(n * j);
    field[row + 21] = missing[j % 5];        // target column 10: only the even column left
    field[row + 40] = missing[(j + 1) % 5];  // target column 20: nothing left
    field[row + 41] = missing[(j + 2) % 5];
  }
  const std::vector<double> out = regrid(map, field, -999.0);
  for (int j = 0; j < 48; ++j) {
    for (int i = 0; i < 96; ++i) {
      const double v = out[static_cast<size_t>(i + 96 * j)];
      if (i == 10) {
        ASSERT_NEAR(v, 1.0, 1e-13) << j;
      } else if (i == 20) {
        ASSERT_EQ(v, -1.0e20) << j;
      } else {
        ASSERT_NEAR(v, 2.0, 1e-13) << i << " " << j;
      }
    }
  }
  // A flag of NaN names no flag of its own: -999 is then a value.
  std::vector<double> flagged(map.source_size(), 4.0);
  flagged[0] = -999.0;
  const std::vector<double> plain = regrid(map, flagged, nan);
  EXPECT_LT(plain[0], 4.0);
  EXPECT_EQ(regrid(map, flagged, -999.0)[0], 4.0);
}

// A source that does not reach a pole leaves the cells there without a value.
TEST(CfRegrid, CellsOutsideTheSourceAreMissing) {
  std::vector<double> lat = lat_edges(90);
  lat.resize(81);  // up to 70 degrees north
  const CfRegrid map(lon_edges(90, 0.0), lat, "no arctic");
  const std::vector<double> out = regrid(map, std::vector<double>(map.source_size(), 2.5));
  const RegridTarget t = RegridTarget::standard();
  for (int j = 0; j < 48; ++j) {
    const bool beyond = std::asin(t.sin_lat_edges[static_cast<size_t>(j)]) * kDeg >= 70.0;
    if (beyond) {
      EXPECT_EQ(out[static_cast<size_t>(96 * j)], -1.0e20) << j;
    } else {
      EXPECT_NEAR(out[static_cast<size_t>(96 * j)], 2.5, 1e-13) << j;
    }
  }
}

TEST(CfRegrid, IsKeyedByItsEdges) {
  const std::vector<double> lon = lon_edges(144, 0.0), lat = lat_edges(72);
  const CfRegrid map(lon, lat, "keyed");
  EXPECT_TRUE(map.matches(lon, lat));
  EXPECT_FALSE(map.matches(lon_edges(144, 1.25), lat));  // same sizes, other edges
  std::vector<double> lat2 = lat;
  lat2[10] += 1e-6;
  EXPECT_FALSE(map.matches(lon, lat2));
  RegridTarget other = RegridTarget::standard();
  other.lon_edges[1] *= 1.01;
  EXPECT_FALSE(map.matches(lon, lat, other));
}

TEST(CfRegrid, RejectsEdgesThatDoNotMakeAGrid) {
  struct Case {
    const char* name;
    std::vector<double> lon, lat;
    const char* says;
  };
  std::vector<double> unordered = lat_edges(10);
  std::swap(unordered[3], unordered[4]);
  std::vector<double> nan_lon = lon_edges(10, 0.0);
  nan_lon[5] = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"short turn", lon_edges(10, 0.0) /*replaced below*/, lat_edges(10), "once around the globe"},
      {"no column", {0.0}, lat_edges(10), "fewer than two"},
      {"latitudes out of order", lon_edges(10, 0.0), unordered, "latitude edges not increasing"},
      {"not a number", nan_lon, lat_edges(10), "longitude edge not finite"},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "short turn") c.lon.back() = 359.0;
    try {
      const CfRegrid map(c.lon, c.lat, "tas in cmip.nc");
      ADD_FAILURE() << "accepted";
    } catch (const Fatal& f) {
      EXPECT_NE(f.joined().find("tas in cmip.nc"), std::string::npos) << f.joined();
      EXPECT_NE(f.joined().find(c.says), std::string::npos) << f.joined();
    }
  }
  const CfRegrid map(lon_edges(10, 0.0), lat_edges(10), "sizes");
  std::vector<double> out(96 * 48);
  EXPECT_THROW(map.apply(std::vector<double>(99), out, -999.0), Fatal);
}

// ---- Against CDO's remapcon on a file written here ----

// A CDO grid description of the standard grid's cells.
std::string standard_description() {
  const std::vector<double> lon = standard_lon_edges(), lat = standard_lat_edges();
  std::ostringstream o;
  o.precision(17);
  o << "gridtype = lonlat\ngridsize = 4608\nxsize = 96\nysize = 48\nxvals =";
  for (size_t i = 0; i < 96; ++i) o << ' ' << 0.5 * (lon[i] + lon[i + 1]);
  o << "\nxbounds =";
  for (size_t i = 0; i < 96; ++i) o << ' ' << lon[i] << ' ' << lon[i + 1];
  o << "\nyvals =";
  for (size_t j = 0; j < 48; ++j) o << ' ' << 0.5 * (lat[j] + lat[j + 1]);
  o << "\nybounds =";
  for (size_t j = 0; j < 48; ++j) o << ' ' << lat[j] << ' ' << lat[j + 1];
  o << '\n';
  return o.str();
}

// A netCDF file of one double field "ts"(lat, lon) with cell bounds and fill value.
void write_source(const std::string& file, const std::vector<double>& lon, const std::vector<double>& lat,
                  const std::vector<double>& v) {
  const size_t n = lon.size() - 1, m = lat.size() - 1;
  test::NcBuilder f(file);
  const int dlon = f.dim("lon", n), dlat = f.dim("lat", m), dbnd = f.dim("bnds", 2);
  const int vlon = f.var("lon", NC_DOUBLE, {dlon});
  const int vlat = f.var("lat", NC_DOUBLE, {dlat});
  const int vlonb = f.var("lon_bnds", NC_DOUBLE, {dlon, dbnd});
  const int vlatb = f.var("lat_bnds", NC_DOUBLE, {dlat, dbnd});
  const int vts = f.var("ts", NC_DOUBLE, {dlat, dlon});
  f.text(vlon, "units", "degrees_east");
  f.text(vlon, "standard_name", "longitude");
  f.text(vlon, "bounds", "lon_bnds");
  f.text(vlat, "units", "degrees_north");
  f.text(vlat, "standard_name", "latitude");
  f.text(vlat, "bounds", "lat_bnds");
  f.number(vts, "_FillValue", NC_DOUBLE, {-1.0e20});
  std::vector<double> c, b;
  for (size_t i = 0; i < n; ++i) {
    c.push_back(0.5 * (lon[i] + lon[i + 1]));
    b.insert(b.end(), {lon[i], lon[i + 1]});
  }
  f.values(vlon, c);
  f.values(vlonb, b);
  c.clear();
  b.clear();
  for (size_t j = 0; j < m; ++j) {
    c.push_back(0.5 * (lat[j] + lat[j + 1]));
    b.insert(b.end(), {lat[j], lat[j + 1]});
  }
  f.values(vlat, c);
  f.values(vlatb, b);
  f.values(vts, v);
  f.close();
}

std::vector<double> read_ts(const std::string& file) {
  int nc = 0, var = 0;
  std::vector<double> v(96 * 48);
  if (nc_open(file.c_str(), NC_NOWRITE, &nc) != NC_NOERR) return {};
  if (nc_inq_varid(nc, "ts", &var) != NC_NOERR || nc_get_var_double(nc, var, v.data()) != NC_NOERR) v.clear();
  nc_close(nc);
  return v;
}

// CDO's remapcon on the same cells, written as bounds in the file and as a
// grid description of the standard grid, with fill values in the field.
// Measured (CDO 2.1.1, 144 x 72 source of values from about 200 to 330):
// largest difference 2.3e-12, in the polar rows 4e-13 (CDO bounds the cells
// of a longitude-latitude grid by latitude circles too); the same 45 cells
// without a value.
TEST(CfRegrid, AgreesWithCdoRemapcon) {
  if (std::system("command -v cdo > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs cdo from the Debian package cdo (scripts/setup.sh installs it)";
  const test::TempDir dir;
  // 2.5-degree cells, the first column centred on longitude 0.
  const std::vector<double> lon = lon_edges(144, -1.25), lat = lat_edges(72);
  std::vector<double> field(144 * 72);
  for (size_t j = 0; j < 72; ++j) {
    const double phi = (0.5 * (lat[j] + lat[j + 1])) / kDeg;
    for (size_t i = 0; i < 144; ++i) {
      const double lam = (0.5 * (lon[i] + lon[i + 1])) / kDeg;
      double v = 250.0 + 40.0 * std::cos(phi) + 15.0 * std::sin(3.0 * lam) * std::cos(phi) * std::cos(phi);
      if (i % 7 == 3) v += 20.0;  // sharp stripes that the wrong weights would show
      field[i + 144 * j] = v;
    }
  }
  // A block without values (all of a few target cells, parts of others) and scattered holes.
  for (size_t j = 40; j < 48; ++j) {
    for (size_t i = 60; i < 75; ++i) field[i + 144 * j] = -1.0e20;
  }
  for (size_t c = 5; c < field.size(); c += 37) field[c] = -1.0e20;
  write_source(dir.file("in.nc"), lon, lat, field);
  std::ofstream(dir.file("standard.txt")) << standard_description();
  const std::string cmd =
      "cd '" + dir.path().string() + "' && cdo -s -O -b F64 -f nc remapcon,standard.txt in.nc out.nc > cdo.log 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<double> theirs = read_ts(dir.file("out.nc"));
  ASSERT_EQ(theirs.size(), 4608u);

  const CfRegrid map(lon, lat, "in.nc");
  const std::vector<double> ours = regrid(map, field, -1.0e20);
  double largest = 0.0;
  int missing = 0;
  for (size_t c = 0; c < ours.size(); ++c) {
    if (ours[c] == -1.0e20 || theirs[c] == -1.0e20) {
      ASSERT_EQ(ours[c], theirs[c]) << "cell " << c;
      ++missing;
    } else {
      largest = std::max(largest, std::fabs(ours[c] - theirs[c]));
    }
  }
  EXPECT_GT(missing, 0);
  EXPECT_LT(largest, 1e-9);
  std::printf("  against cdo remapcon: largest difference %.2g, %d cells without a value\n", largest, missing);
}

}  // namespace
}  // namespace vantor
