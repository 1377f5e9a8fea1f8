// Reading files that are not in the model's own form by their coordinates:
// every layout of one field places it the same; a CMIP-like file agrees with
// CDO's conservative remapping; periods take calendar months in every
// calendar; grids that cannot be placed are refused naming file, variable and
// reason; values marked as no data stay out of every mean.
//
// Every file is built here through NcBuilder and read through
// CfFieldReader on an open file.
#include "history/cf_field_reader.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "history/grid_catalogue.h"
#include "support/cdo_reference.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"
#include "text/pi_constants.h"

namespace vantor {
namespace {

using test::on_path;
using test::standard_grid_description;

namespace fs = std::filesystem;

// Marks a point with no value in the arrays built here: reference_average skips it, and the
// expected means of the no-data test give it where a point has no valid sample.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A cell of the standard grid with no value holds this: the reader's fields are expected to, and
// so do reference_average and cdo_values, so expect_same_field can match missing cells by plain
// equality.
constexpr double kMissing = -1.0e20;
// Degrees per radian: dividing degrees by it gives radians, multiplying radians by it gives
// degrees.
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// The standard grid is 96 columns by 48 rows, 4608 cells, longitude fastest; every field read is
// compared at this size and in this order.
constexpr int kNlon = 96, kNlat = 48;

// ---------------------------------------------------------------------------
// Test files.

// An attribute: text, or numbers of type `type`.
struct Att {
  std::string name;
  std::string text;
  std::vector<double> numbers;
  // NC_CHAR picks `text`; any other type picks `numbers`, which write_nc hands to
  // NcBuilder::number with this type.
  nc_type type = NC_CHAR;
};

// text_att leaves the numbers empty and num_att leaves the text empty; write_nc chooses which to
// write by `type` alone.
Att text_att(std::string name, std::string value) { return {std::move(name), std::move(value), {}, NC_CHAR}; }
Att num_att(std::string name, std::vector<double> values, nc_type type) {
  return {std::move(name), {}, std::move(values), type};
}

// A variable as write_nc creates it. Each name in `dims` must be a dimension of the NcFile, or
// write_nc throws on dimid.at. An empty `dims` gives NcBuilder no dimension ids, which is how the
// grid-mapping, crs and mesh variables below are made.
struct NcVar {
  std::string name;
  std::vector<std::string> dims;
  std::vector<double> values;  // file order, slowest dimension first; none written when empty
  std::vector<Att> atts;
  // Values are held as doubles whatever the type; NcBuilder::values writes them as this variable's
  // type.
  nc_type type = NC_DOUBLE;
};

// A whole test file held in memory and written in one go by write_nc. Dimensions are defined in
// vector order, then the variables in vector order.
struct NcFile {
  std::vector<std::pair<std::string, std::size_t>> dims;
  std::vector<NcVar> vars;

  // Linear search for the first dimension of that name. It throws rather than returning 0, so a
  // misnamed dimension in values_over fails loudly instead of yielding an empty array.
  std::size_t dim(const std::string& name) const {
    for (const auto& [n, len] : dims) {
      if (n == name) return len;
    }
    throw std::runtime_error("no dimension " + name);
  }
  // Returns a reference so a test case can edit a variable of small_file in place; with two of one
  // name, only the first is found.
  NcVar& var(const std::string& name) {
    for (NcVar& v : vars) {
      if (v.name == name) return v;
    }
    throw std::runtime_error("no variable " + name);
  }
};

// Turns a netCDF status into an exception carrying nc_strerror's text, prefixed with `what` (a
// path here).
void check(int status, const std::string& what) {
  if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
}

// Every dimension is created before any variable, so a variable may use a dimension listed after
// the one it is named beside.
void write_nc(const std::string& path, const NcFile& f) {
  test::NcBuilder nc(path);
  std::map<std::string, int> dimid;
  // Name to netCDF id, so each variable's dimension names can be turned into ids below.
  for (const auto& [name, len] : f.dims) dimid[name] = nc.dim(name, len);
  for (const NcVar& v : f.vars) {
    std::vector<int> ids;
    for (const std::string& d : v.dims) ids.push_back(dimid.at(d));
    const int vid = nc.var(v.name, v.type, ids);
    // Attributes are written before the values, in the order the NcVar lists them.
    for (const Att& a : v.atts) {
      if (a.type == NC_CHAR) {
        nc.text(vid, a.name, a.text);
      } else {
        nc.number(vid, a.name, a.type, a.numbers);
      }
    }
    // A variable with no values gets no data written; the attribute-only variables of the refusal
    // tests (rotated_pole, crs, mesh2d) rely on this.
    if (!v.values.empty()) nc.values(vid, v.values);
  }
  nc.close();
}

// Values over `dims` (slowest first), each from the index of every dimension by name.
std::vector<double> values_over(const NcFile& f, const std::vector<std::string>& dims,
                                const std::function<double(const std::map<std::string, std::size_t>&)>& value) {
  // The sizes of `dims` in order and their product n, the number of values to produce.
  std::vector<std::size_t> size;
  std::size_t n = 1;
  for (const std::string& d : dims) {
    size.push_back(f.dim(d));
    n *= size.back();
  }
  std::vector<double> out;
  out.reserve(n);
  // `at` is an odometer of indices, one per dimension, all starting at 0. With no dims, n stays 1
  // and `value` is called once with an empty map.
  std::vector<std::size_t> at(dims.size(), 0);
  std::map<std::string, std::size_t> index;
  for (std::size_t k = 0; k < n; ++k) {
    // `index` is keyed by dimension name, so `value` can ask for the index of "lat" wherever lat
    // sits in the order.
    for (std::size_t d = 0; d < dims.size(); ++d) index[dims[d]] = at[d];
    out.push_back(value(index));
    // Carry from the last dimension backwards, so the last varies fastest: for (time 1, lat 2, lon
    // 3) the visits are (0,0,0), (0,0,1), (0,0,2), (0,1,0) ... the netCDF C order of a variable's
    // values.
    for (std::size_t d = dims.size(); d-- > 0;) {
      if (++at[d] < size[d]) break;
      at[d] = 0;
    }
  }
  return out;
}

// Reads one request from the file at `path` (opened, read, closed).
CfFieldResult read_cf(const std::string& path, const CfFieldRequest& request) {
  // The file is closed by Closer's destructor, even when read throws Fatal; fatal_of relies on
  // this. The reader, declared later, is destroyed before the file is closed.
  int ncid = -1;
  check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path);
  struct Closer {
    int id;
    ~Closer() { nc_close(id); }
  } closer{ncid};
  CfFieldReader reader(ncid, path);
  // Returns the result by value; the reader lives only for this one request.
  return reader.read(request);
}

// The message of the Fatal a read throws; empty when it throws none.
std::string fatal_of(const std::string& path, const CfFieldRequest& request) {
  // Only Fatal is caught and turned into text; any other exception leaves the test as an error. An
  // empty return means the read succeeded, which the refusal tests count as a failure.
  try {
    read_cf(path, request);
  } catch (const Fatal& f) {
    return f.joined();
  }
  return {};
}

// Evenly spaced values: steps(0.0, 3.75, 96) gives 0, 3.75, ..., 356.25. The count must not be
// negative.
std::vector<double> steps(double first, double step, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = first + step * k;
  return v;
}

// Takes its argument by value, so the caller's vector is left as it was.
std::vector<double> reversed(std::vector<double> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

// Lower and upper bound of each cell in turn (upper first with `upper_first`).
std::vector<double> bounds_of(const std::vector<double>& centres, double half, bool upper_first = false) {
  // Example: centre 10 with half 1.875 gives 8.125, 11.875, or 11.875, 8.125 with `upper_first`,
  // as a north-to-south file may store them.
  std::vector<double> b;
  for (double c : centres) {
    b.push_back(upper_first ? c + half : c - half);
    b.push_back(upper_first ? c - half : c + half);
  }
  return b;
}

// Bounds at the midpoints between neighbouring centres (file order), the
// outer ones mirrored and clipped to `limit` (90 for latitudes).
std::vector<double> midpoint_bounds(const std::vector<double>& c, double limit) {
  // Needs at least two centres, since the outer edges use c[1] and c[n - 2]; the centres may
  // descend, and the pairs then descend too.
  const std::size_t n = c.size();
  std::vector<double> e(n + 1);
  for (std::size_t k = 1; k < n; ++k) e[k] = 0.5 * (c[k - 1] + c[k]);
  // The first and last edges mirror the neighbouring half spacing outward, then the clamp keeps a
  // Gaussian grid's outermost latitude edges at -90 and 90 rather than beyond the poles.
  e[0] = c[0] - 0.5 * (c[1] - c[0]);
  e[n] = c[n - 1] + 0.5 * (c[n - 1] - c[n - 2]);
  for (double& v : e) v = std::clamp(v, -limit, limit);
  std::vector<double> b;
  for (std::size_t k = 0; k < n; ++k) {
    b.push_back(e[k]);
    b.push_back(e[k + 1]);
  }
  return b;
}

double mod360(double x) {
  const double m = std::fmod(x, 360.0);
  return m < 0.0 ? m + 360.0 : m;
}

// ---------------------------------------------------------------------------
// The standard grid's cells and an average onto them from first principles.

struct StandardCells {
  // Ascending; there are kNlon + 1 of them, the last closing the circle.
  std::vector<double> lon_edges;  // degrees, 0 to 360
  // Sines rather than angles, because the area of a band between two latitudes is proportional to
  // the difference of their sines; an overlap in sine is therefore an area weight.
  std::vector<double> sin_edges;  // sines of the latitude edges, -1 to 1
};

// Built once, on the first call, as a function-local static. The longitude edges come back in
// radians and are turned into degrees; the sines of the latitude edges come from coarse_lat_edges,
// given the kNlat row latitudes.
const StandardCells& standard_cells() {
  static const StandardCells cells = [] {
    StandardCells c;
    std::vector<double> lam(kNlon), b(kNlon + 1), phi(kNlat), w(kNlat);
    grid_longitudes(kNlon, false, lam.data(), b.data());
    grid_latitudes(kNlat, phi.data(), w.data());
    c.sin_edges.resize(kNlat + 1);
    coarse_lat_edges(kNlat, phi.data(), c.sin_edges.data());
    for (double v : b) c.lon_edges.push_back(v * 360.0 / kTwoPi);
    return c;
  }();
  return cells;
}

// Overlaps of the source intervals [src[k], src[k + 1]) with the target
// intervals, per target interval: (source index, length). `turn`: the
// intervals lie on a circle of that length (0: a line). Overlaps shorter than
// `least` are rounding and left out.
std::vector<std::vector<std::pair<int, double>>> interval_overlaps(const std::vector<double>& tgt,
                                                                   const std::vector<double>& src, double turn,
                                                                   double least) {
  // One list per target interval. Every source interval is tried against every target, so the cost
  // is the product of the two counts; that is small enough for grids of a few hundred cells.
  std::vector<std::vector<std::pair<int, double>>> out(tgt.size() - 1);
  for (std::size_t t = 0; t + 1 < tgt.size(); ++t) {
    for (std::size_t s = 0; s + 1 < src.size(); ++s) {
      double len = 0.0;
      // On a circle the source interval is also tried shifted by one turn either way, so a cell
      // across the seam counts on both sides: [-1.875, 1.875] meets [0, 3.75] by 1.875, and,
      // shifted to [358.125, 361.875], meets [356.25, 360] by 1.875. On a line only the unshifted
      // copy is tried.
      for (int k = turn > 0.0 ? -1 : 0; k <= (turn > 0.0 ? 1 : 0); ++k) {
        const double a = src[s] + k * turn, b = src[s + 1] + k * turn;
        // Negative overlaps are clipped to 0, so disjoint intervals add nothing; a descending
        // source interval would also add nothing.
        len += std::max(0.0, std::min(b, tgt[t + 1]) - std::max(a, tgt[t]));
      }
      // Neighbouring cells that share an edge can overlap by a rounding remainder; `least` drops
      // those so they do not add a cell with a vanishing weight.
      if (len > least) out[t].push_back({static_cast<int>(s), len});
    }
  }
  return out;
}

// The area-weighted mean of `values` (source cells with longitude edges
// `lon_edges` and latitude edges `lat_edges` in degrees, ascending; longitude
// fastest, NaN: no value) over each standard cell; kMissing where no valid
// source cell overlaps.
std::vector<double> reference_average(const std::vector<double>& lon_edges, const std::vector<double>& lat_edges,
                                      const std::vector<double>& values) {
  const StandardCells& std_cells = standard_cells();
  std::vector<double> src_sin;
  // Clamped before the sine so bounds a little past a pole still give sines within -1 and 1.
  for (double e : lat_edges) src_sin.push_back(std::sin(std::clamp(e, -90.0, 90.0) / kRadToDeg));
  // Longitudes as a circle of 360 degrees with a 1e-9 degree threshold; latitude sines as a line
  // with a 1e-13 threshold, finer because the sine differences are smaller numbers.
  const auto cols = interval_overlaps(std_cells.lon_edges, lon_edges, 360.0, 1e-9);
  const auto rows = interval_overlaps(std_cells.sin_edges, src_sin, 0.0, 1e-13);
  const std::size_t snlon = lon_edges.size() - 1;
  std::vector<double> out(static_cast<std::size_t>(kNlon * kNlat), kMissing);
  for (int j = 0; j < kNlat; ++j) {
    for (int i = 0; i < kNlon; ++i) {
      double sum = 0.0, area = 0.0;
      for (const auto& [sj, dy] : rows[static_cast<std::size_t>(j)]) {
        for (const auto& [si, dx] : cols[static_cast<std::size_t>(i)]) {
          // Source values are indexed longitude fastest, rows from the first (southernmost)
          // latitude edge upward, matching ascending edges.
          const double v = values[static_cast<std::size_t>(si) + snlon * static_cast<std::size_t>(sj)];
          // A NaN source point adds neither to the sum nor to the area, so a cell partly covered
          // by NaN is the mean of the rest.
          if (std::isnan(v)) continue;
          sum += dx * dy * v;
          area += dx * dy;
        }
      }
      // Only a cell with no valid overlap at all keeps kMissing. The weight dx * dy is degrees of
      // longitude times difference of sines, proportional to spherical area.
      if (area > 0.0) out[static_cast<std::size_t>(i + kNlon * j)] = sum / area;
    }
  }
  return out;
}

// Compares two fields on the standard grid: missing in the same cells, the
// rest within `tol` times max(1, |expected|).
void expect_same_field(const std::vector<double>& got, const std::vector<double>& want, double tol,
                       const std::string& what) {
  // A size mismatch ends the comparison at once; cdo_values returns an empty vector on a failed
  // read, which fails here.
  ASSERT_EQ(got.size(), want.size()) << what;
  int shown = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    const bool gm = got[k] == kMissing, wm = want[k] == kMissing;
    // The tolerance is relative for large values and absolute below 1: with tol 1e-6 a value of
    // 280 may be off by 2.8e-4, a value of 0.5 by 1e-6. Missing must agree exactly on both sides.
    const bool ok = gm == wm && (wm || std::fabs(got[k] - want[k]) <= tol * std::max(1.0, std::fabs(want[k])));
    // Only the first five mismatches are printed, each naming its column and row; the test has
    // already failed by then.
    if (!ok && shown++ < 5) {
      ADD_FAILURE() << what << ": cell " << k % kNlon << "," << k / kNlon << " (row south to north): read " << got[k]
                    << ", expected " << want[k];
    }
  }
}

// ---------------------------------------------------------------------------
// Placement: one field, many layouts.

// How a test file lays out one global field with one time sample.
struct Layout {
  // The centres may run in either direction and may include a repeated cyclic column; layout_file
  // writes them as given.
  std::vector<double> lon, lat;            // centres, file order
  // Two per cell in the order bounds_of or midpoint_bounds made them; either may be empty
  // independently.
  std::vector<double> lon_bnds, lat_bnds;  // two per cell, file order; empty: no bounds
  // Names both the dimension and its coordinate variable; the bounds variable is this name plus
  // "_bnds".
  std::string lon_dim = "lon", lat_dim = "lat";
  // Only units by default; cases replace these to test finding an axis by its axis attribute, its
  // standard_name or another spelling of its units.
  std::vector<Att> lon_atts{text_att("units", "degrees_east")};
  std::vector<Att> lat_atts{text_att("units", "degrees_north")};
  // The variable's dimensions by role, slowest first: "time", "height" (a
  // singleton 2 m), "lat", "lon".
  std::vector<std::string> order{"time", "lat", "lon"};
  nc_type type = NC_DOUBLE;
};

// The field is sampled at each point's own longitude and latitude centre, so one field function
// gives the same cell values whatever the order, direction or resolution of the layout.
NcFile layout_file(const Layout& g, const std::function<double(double, double)>& field) {
  NcFile f;
  std::vector<std::string> dims;
  for (const std::string& role : g.order) {
    if (role == "time") {
      // One time sample, 15.5 days after the reference date in the standard calendar, with no
      // bounds.
      f.dims.push_back({"time", 1});
      f.vars.push_back(
          {"time", {"time"}, {15.5}, {text_att("units", "days since 2000-01-01"), text_att("calendar", "standard")}});
      dims.push_back("time");
    } else if (role == "height") {
      // A singleton dimension with a coordinate of 2 m, marked as a vertical axis by axis "Z", so
      // the reader has a fourth dimension to place.
      f.dims.push_back({"height", 1});
      f.vars.push_back({"height",
                        {"height"},
                        {2.0},
                        {text_att("units", "m"), text_att("axis", "Z"), text_att("positive", "up"),
                         text_att("standard_name", "height")}});
      dims.push_back("height");
    } else if (role == "lat") {
      f.dims.push_back({g.lat_dim, g.lat.size()});
      dims.push_back(g.lat_dim);
    } else {
      f.dims.push_back({g.lon_dim, g.lon.size()});
      dims.push_back(g.lon_dim);
    }
  }
  // One shared "bnds" dimension of length 2, created only when some bounds are written.
  if (!g.lon_bnds.empty() || !g.lat_bnds.empty()) f.dims.push_back({"bnds", 2});
  NcVar lon{g.lon_dim, {g.lon_dim}, g.lon, g.lon_atts};
  NcVar lat{g.lat_dim, {g.lat_dim}, g.lat, g.lat_atts};
  if (!g.lon_bnds.empty()) {
    lon.atts.push_back(text_att("bounds", g.lon_dim + "_bnds"));
    // Bounds variables go into the file before their coordinates; write_nc keeps this order.
    f.vars.push_back({g.lon_dim + "_bnds", {g.lon_dim, "bnds"}, g.lon_bnds, {}});
  }
  if (!g.lat_bnds.empty()) {
    lat.atts.push_back(text_att("bounds", g.lat_dim + "_bnds"));
    f.vars.push_back({g.lat_dim + "_bnds", {g.lat_dim, "bnds"}, g.lat_bnds, {}});
  }
  f.vars.push_back(lon);
  f.vars.push_back(lat);
  NcVar tas{"tas", dims, {}, {text_att("units", "K")}, g.type};
  // values_over walks the dimensions in the layout's order, so the values are stored in that order
  // while each depends only on its lon and lat indices.
  tas.values = values_over(f, dims, [&](const std::map<std::string, std::size_t>& at) {
    return field(g.lon[at.at(g.lon_dim)], g.lat[at.at(g.lat_dim)]);
  });
  f.vars.push_back(tas);
  return f;
}

// The columns of the 3.75-degree grid are centred on multiples of 3.75
// degrees east, its rows on -88.125, -84.375, ... 88.125.
Layout base_layout() {
  // 96 columns centred on 0, 3.75, ..., 356.25 and 48 rows on -88.125 to 88.125, so the cells'
  // edges run from -1.875 east and from -90 to 90.
  Layout g;
  g.lon = steps(0.0, 3.75, 96);
  g.lat = steps(-88.125, 3.75, 48);
  return g;
}

// A field constant over each cell of the 3.75-degree grid, each cell's value
// its own (and not symmetric in longitude or latitude).
double base_field(double lon, double lat) {
  // Adding half a cell maps each cell to one column: 358.125 + 1.875 wraps to 0, column 0;
  // -178.125 maps to 181.875 / 3.75 = 48.5, column 48, the same as 181.875. The final % 96 folds a
  // result of 96 back to 0.
  const int i = static_cast<int>(std::floor(mod360(lon + 1.875) / 3.75)) % 96;
  // Rows count from the south pole, clamped so a latitude of 90 or a little past still lands in
  // row 47.
  const int j = std::clamp(static_cast<int>(std::floor((lat + 90.0) / 3.75)), 0, 47);
  // 100 + i + 96 j gives each cell its own value, and the last term breaks symmetry: column 1, row
  // 2 gives 100 + 1 + 192 + 0.5 * (13 % 5) = 294.5.
  return 100.0 + i + 96.0 * j + 0.5 * ((7 * i + 3 * j) % 5);
}

// A field constant over each 7.5-degree cell made of 2 x 2 cells of the
// 3.75-degree grid.
double coarse_field(double lon, double lat) {
  // A 7.5-degree cell starts at -1.875 east and at -90 north, so each covers exactly two columns
  // and two rows of the 3.75-degree cells; sampled at 3.75-degree centres it is constant on 2 x 2
  // blocks.
  const int i = static_cast<int>(std::floor(mod360(lon + 1.875) / 7.5)) % 48;
  const int j = std::clamp(static_cast<int>(std::floor((lat + 90.0) / 7.5)), 0, 23);
  return 100.0 + i + 48.0 * j + 0.5 * ((7 * i + 3 * j) % 5);
}

// Each test gets its own temporary directory; `write` puts a file there under `name` and returns
// its path.
class CfFieldReaderTest : public ::testing::Test {
 protected:
  test::TempDir dir;

  std::string write(const std::string& name, const NcFile& f) {
    const std::string path = dir.file(name + ".nc");
    write_nc(path, f);
    return path;
  }
};

// Requests the whole year (period 0) of "tas" and expects the units attribute to come back with
// it.
TEST_F(CfFieldReaderTest, ModelOrderFileIsTheAreaMeanOverItsCells) {
  const std::string path = write("base", layout_file(base_layout(), base_field));
  const CfFieldResult r = read_cf(path, {"tas", 0, false, 1});
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.units, std::optional<std::string>("K"));
  // The 3.75-degree cells: columns from -1.875 east, rows from the south pole.
  std::vector<double> values;
  // Each cell's value is base_field at its centre, in longitude-fastest order from the south, the
  // order reference_average takes.
  for (int j = 0; j < 48; ++j) {
    for (int i = 0; i < 96; ++i) values.push_back(base_field(3.75 * i, -88.125 + 3.75 * j));
  }
  // The expected field is built from first principles with the 3.75-degree edges, 97 in longitude
  // and 49 in latitude, so it does not depend on the reader at all.
  expect_same_field(r.field, reference_average(steps(-1.875, 3.75, 97), steps(-90.0, 3.75, 49), values), 1e-10,
                    "model order");
  // The base grid covers the whole sphere, so no standard cell may be left without a value.
  EXPECT_EQ(std::count(r.field.begin(), r.field.end(), kMissing), 0);
}

TEST_F(CfFieldReaderTest, EveryLayoutOfOneFieldReadsAsTheModelOrder) {
  // Each case changes one or a few things of base_layout; the expected field is the read of the
  // unchanged layout.
  struct Case {
    const char* what;
    Layout layout;
    bool coarse;  // the field is coarse_field (else base_field)
  };
  const std::vector<double> lon = steps(0.0, 3.75, 96), lat = steps(-88.125, 3.75, 48);
  const std::vector<double> lon180 = steps(-180.0, 3.75, 96);
  const std::vector<double> fine_lon = steps(0.9375, 1.875, 192), fine_lat = steps(-89.0625, 1.875, 96);
  const std::vector<double> coarse_lon = steps(1.875, 7.5, 48), coarse_lat = steps(-86.25, 7.5, 24);
  std::vector<Case> cases;
  // Starts from base_layout, applies `change` and stores the result by value, so the cases do not
  // share state.
  auto add = [&](const char* what, bool coarse, const std::function<void(Layout&)>& change) {
    Layout g = base_layout();
    change(g);
    cases.push_back({what, g, coarse});
  };
  // Columns -180 to 176.25: the same cells as the base layout, with the halves of the circle
  // swapped.
  add("longitudes from -180", false, [&](Layout& g) { g.lon = lon180; });
  add("longitudes east to west", false, [&](Layout& g) { g.lon = reversed(lon); });
  add("longitudes -180 to 176.25 east to west", false, [&](Layout& g) { g.lon = reversed(lon180); });
  add("latitudes north to south", false, [&](Layout& g) { g.lat = reversed(lat); });
  // 97 columns: the one at 360 repeats column 0 (base_field maps 360 to column 0); the read must
  // equal the 96-column read.
  add("cyclic duplicate column 0 .. 360", false, [&](Layout& g) { g.lon = steps(0.0, 3.75, 97); });
  add("cyclic duplicate column -180 .. 180", false, [&](Layout& g) { g.lon = steps(-180.0, 3.75, 97); });
  add("longitudes from -180 with bounds", false, [&](Layout& g) {
    g.lon = lon180;
    g.lon_bnds = bounds_of(lon180, 1.875);
  });
  add("cyclic duplicate column with bounds", false, [&](Layout& g) {
    g.lon = steps(0.0, 3.75, 97);
    g.lon_bnds = bounds_of(g.lon, 1.875);
  });
  // North-to-south rows whose bounds are stored upper then lower, so each pair descends like the
  // centres.
  add("latitudes north to south with bounds, upper bound first", false, [&](Layout& g) {
    g.lat = reversed(lat);
    g.lat_bnds = bounds_of(g.lat, 1.875, true);
  });
  add("dimensions (time, lon, lat)", false, [](Layout& g) { g.order = {"time", "lon", "lat"}; });
  add("dimensions (lat, lon, time)", false, [](Layout& g) { g.order = {"lat", "lon", "time"}; });
  add("dimensions (lon, time, lat)", false, [](Layout& g) { g.order = {"lon", "time", "lat"}; });
  add("dimensions (lat, time, lon)", false, [](Layout& g) { g.order = {"lat", "time", "lon"}; });
  add("a height of 2 m before the latitudes", false, [](Layout& g) { g.order = {"time", "height", "lat", "lon"}; });
  add("a height of 2 m between latitudes and longitudes", false, [](Layout& g) {
    g.order = {"time", "lat", "height", "lon"};
  });
  // Longitude slowest and the 2 m height fastest: every value is strided, a layout far from the
  // model's own.
  add("a height of 2 m last, transposed", false, [](Layout& g) { g.order = {"lon", "time", "lat", "height"}; });
  // No time dimension or variable at all: the field is a single map.
  add("no time dimension", false, [](Layout& g) { g.order = {"lat", "lon"}; });
  add("dimensions longitude and latitude", false, [](Layout& g) {
    g.lon_dim = "longitude";
    g.lat_dim = "latitude";
  });
  add("dimensions x and y known by their axis attributes", false, [](Layout& g) {
    g.lon_dim = "x";
    g.lat_dim = "y";
    g.lon_atts = {text_att("axis", "X")};
    g.lat_atts = {text_att("axis", "Y")};
  });
  add("dimensions x and y known by their standard names", false, [](Layout& g) {
    g.lon_dim = "x";
    g.lat_dim = "y";
    g.lon_atts = {text_att("standard_name", "longitude")};
    g.lat_atts = {text_att("standard_name", "latitude")};
  });
  // Only units identify the axes, spelt "degree_east" and "degrees_N", and the variable is (time,
  // lon, lat).
  add("dimensions x and y known by their units, transposed", false, [](Layout& g) {
    g.lon_dim = "x";
    g.lat_dim = "y";
    g.lon_atts = {text_att("units", "degree_east")};
    g.lat_atts = {text_att("units", "degrees_N")};
    g.order = {"time", "lon", "lat"};
  });
  // Values stored as floats: each is rounded to about 7 digits, within the 1e-6 relative tolerance
  // used below.
  add("single precision values", false, [](Layout& g) { g.type = NC_FLOAT; });
  // 1.875-degree cells halve the 3.75-degree ones (0 to 1.875, 1.875 to 3.75, ...), so the field
  // is unchanged cell for cell and its area mean equals the base read.
  add("finer grid", false, [&](Layout& g) {
    g.lon = fine_lon;
    g.lat = fine_lat;
  });
  add("finer grid with bounds", false, [&](Layout& g) {
    g.lon = fine_lon;
    g.lat = fine_lat;
    g.lon_bnds = bounds_of(fine_lon, 0.9375);
    g.lat_bnds = bounds_of(fine_lat, 0.9375);
  });
  add("finer grid from -180, north to south, (lon, lat), with bounds", false, [&](Layout& g) {
    g.lon = steps(-179.0625, 1.875, 192);
    g.lat = reversed(fine_lat);
    g.lon_bnds = bounds_of(g.lon, 0.9375);
    g.lat_bnds = bounds_of(g.lat, 0.9375);
    g.order = {"lon", "lat", "time"};
  });
  // 7.5-degree cells centred at 1.875 + 7.5 k span -1.875 to 5.625 and so on: exactly the blocks
  // on which coarse_field is constant.
  add("coarser grid", true, [&](Layout& g) {
    g.lon = coarse_lon;
    g.lat = coarse_lat;
  });
  add("coarser grid with bounds", true, [&](Layout& g) {
    g.lon = coarse_lon;
    g.lat = coarse_lat;
    g.lon_bnds = bounds_of(coarse_lon, 3.75);
    g.lat_bnds = bounds_of(coarse_lat, 3.75);
  });
  // 49 columns: the last, 181.875, is -178.125 plus 360, a cyclic duplicate.
  add("coarser grid from -180 with its cyclic duplicate, north to south", true, [&](Layout& g) {
    g.lon = steps(-178.125, 7.5, 49);
    g.lat = reversed(coarse_lat);
  });
  add("coarser grid from -180 with bounds, north to south, (lat, height, lon, time)", true, [&](Layout& g) {
    g.lon = steps(-178.125, 7.5, 48);
    g.lat = reversed(coarse_lat);
    g.lon_bnds = bounds_of(g.lon, 3.75);
    g.lat_bnds = bounds_of(g.lat, 3.75, true);
    g.order = {"lat", "height", "lon", "time"};
  });

  // Reads with only the variable named, the other request fields at their defaults. Each variant
  // is compared to this read rather than to reference_average, so the test checks agreement
  // between layouts.
  const std::vector<double> base = read_cf(write("base", layout_file(base_layout(), base_field)), {"tas"}).field;
  // The coarse field written on the base layout: the reference for the coarse cases.
  const std::vector<double> coarse_base =
      read_cf(write("coarse_base", layout_file(base_layout(), coarse_field)), {"tas"}).field;
  int n = 0;
  for (const Case& c : cases) {
    // Picks the field function that matches the reference field of this case.
    const auto field = c.coarse ? coarse_field : base_field;
    const std::string path = write("variant" + std::to_string(n++), layout_file(c.layout, field));
    const CfFieldResult r = read_cf(path, {"tas"});
    ASSERT_TRUE(r.found) << c.what;
    expect_same_field(r.field, c.coarse ? coarse_base : base, 1e-6, c.what);
  }
}

// ---------------------------------------------------------------------------
// A CMIP-like file against CDO's conservative remapping.

// The values of variable `var` of a file CDO wrote, its missing cells as kMissing.
std::vector<double> cdo_values(const std::string& file, const char* var) {
  // The array has the size of the standard grid; a file of another size fails in nc_get_var_double
  // or in the comparison.
  int ncid = 0, vid = 0;
  std::vector<double> v(static_cast<std::size_t>(kNlon * kNlat));
  // An unreadable file gives an empty vector, which expect_same_field reports as a size mismatch.
  if (nc_open(file.c_str(), NC_NOWRITE, &ncid) != NC_NOERR) return {};
  // _FillValue first, else missing_value; with neither, the fill stays NaN, which equals nothing,
  // so no value is replaced.
  double fill = kNaN;
  if (nc_inq_varid(ncid, var, &vid) != NC_NOERR || nc_get_var_double(ncid, vid, v.data()) != NC_NOERR) v.clear();
  if (!v.empty() && nc_get_att_double(ncid, vid, "_FillValue", &fill) != NC_NOERR) {
    nc_get_att_double(ncid, vid, "missing_value", &fill);
  }
  nc_close(ncid);
  for (double& x : v) {
    if (x == fill) x = kMissing;
  }
  return v;
}

// Compares against CDO run in the same temporary directory; SetUp skips every test of the fixture
// when cdo is not found.
class CdoCrossCheck : public CfFieldReaderTest {
 protected:
  std::string cdo;

  void SetUp() override {
    cdo = on_path("cdo");
    if (cdo.empty()) GTEST_SKIP() << "needs cdo on PATH (scripts/setup.sh installs it)";
    // The standard grid's description, written once per test, which each remapcon call names as
    // its target grid.
    std::ofstream(dir.file("standard.txt")) << standard_grid_description();
  }

  // Runs cdo with `args` (files relative to the temporary directory) and
  // returns the 96 x 48 values of `var` it wrote.
  std::vector<double> run_cdo(const std::string& args, const char* var) {
    const std::string out = dir.file("out.nc");
    // Removes the previous output first, so a failed run cannot leave an earlier case's field to
    // be compared.
    fs::remove(out);
    // Runs from the temporary directory so files go by bare names; -s silences CDO, -O overwrites
    // the output, -b F64 writes doubles and -f nc writes netCDF. Output and errors go to cdo.log.
    const std::string cmd =
        "cd '" + dir.path().string() + "' && '" + cdo + "' -s -O -b F64 -f nc " + args + " out.nc > cdo.log 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(dir.file("cdo.log"));
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // A non-zero status fails the test and shows the command with CDO's log; the output is still
    // read so its comparison can report too.
    EXPECT_EQ(rc, 0) << cmd << "\n" << said;
    return cdo_values(out, var);
  }
};

// Twelve months of 1850 (noleap, days since 1850-01-01, with bounds) of "tas"
// (float, K, CMIP's _FillValue and missing_value) on the given grid.
// `box`: the points in 100E..140E, 40S..10S have no value in any month.
NcFile cmip_file(const std::vector<double>& lon, const std::vector<double>& lat, const std::vector<double>& lon_bnds,
                 const std::vector<double>& lat_bnds, bool box) {
  // Twelve monthly samples starting at day 0; time values are month midpoints, bounds the month's
  // first and last day.
  NcFile f;
  f.dims = {{"time", 12}, {"lat", lat.size()}, {"lon", lon.size()}, {"bnds", 2}};
  const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<double> t, tb;
  double start = 0.0;
  for (int d : days) {
    t.push_back(start + 0.5 * d);
    tb.push_back(start);
    tb.push_back(start + d);
    start += d;
  }
  f.vars.push_back({"time",
                    {"time"},
                    t,
                    {text_att("units", "days since 1850-01-01"), text_att("calendar", "noleap"), text_att("axis", "T"),
                     text_att("standard_name", "time"), text_att("bounds", "time_bnds")}});
  f.vars.push_back({"time_bnds", {"time", "bnds"}, tb, {}});
  std::vector<Att> lat_atts{text_att("units", "degrees_north"), text_att("axis", "Y"),
                            text_att("standard_name", "latitude")};
  std::vector<Att> lon_atts{text_att("units", "degrees_east"), text_att("axis", "X"),
                            text_att("standard_name", "longitude")};
  if (!lat_bnds.empty()) {
    lat_atts.push_back(text_att("bounds", "lat_bnds"));
    f.vars.push_back({"lat_bnds", {"lat", "bnds"}, lat_bnds, {}});
  }
  if (!lon_bnds.empty()) {
    lon_atts.push_back(text_att("bounds", "lon_bnds"));
    f.vars.push_back({"lon_bnds", {"lon", "bnds"}, lon_bnds, {}});
  }
  f.vars.push_back({"lat", {"lat"}, lat, lat_atts});
  f.vars.push_back({"lon", {"lon"}, lon, lon_atts});
  // 1e20 as both _FillValue and missing_value, stored as floats like tas itself, so the marker
  // written below matches them once rounded to float.
  NcVar tas{"tas",
            {"time", "lat", "lon"},
            {},
            {text_att("units", "K"), text_att("standard_name", "air_temperature"),
             num_att("_FillValue", {1e20}, NC_FLOAT), num_att("missing_value", {1e20}, NC_FLOAT)},
            NC_FLOAT};
  tas.values = values_over(f, tas.dims, [&](const std::map<std::string, std::size_t>& at) {
    const double x = lon[at.at("lon")], y = lat[at.at("lat")];
    const double m = static_cast<double>(at.at("time")) + 1.0;
    const double xe = mod360(x);
    // Inside the box every month returns the fill value, so those points have no value in any
    // sample.
    if (box && xe >= 100.0 && xe <= 140.0 && y >= -40.0 && y <= -10.0) return 1e20;
    // A smooth field: cold poles, a wave of two periods round the globe, and a seasonal term 2 (m
    // - 6.5) sin(lat) changing sign at the equator. At lon 0, lat 0, month 1: 255 + 35 + 0 + 0 =
    // 290.
    const double c = std::cos(y / kRadToDeg);
    double v =
        255.0 + 35.0 * c + 8.0 * std::sin(2.0 * x / kRadToDeg) * c * c + 2.0 * (m - 6.5) * std::sin(y / kRadToDeg);
    if (xe >= 20.0 && xe <= 50.0 && y >= 0.0 && y <= 30.0) v += 9.0;  // a sharp edge shows a misplaced cell
    // A gradient of 0.01 K per degree east, so columns differ even where the smooth terms repeat.
    return v + 0.01 * xe;
  });
  f.vars.push_back(tas);
  return f;
}

// Measured (CDO 2.1.1): July alone agrees to 1e-15 relative, cells without
// a value included; the year to 6e-8 (CDO's own weighting of the months).
// A column or row placed half a cell off differs by up to several K at the
// sharp edge of the field.
TEST_F(CdoCrossCheck, CmipLikeFilesAgreeWithCdoRemapconOnTheirOwnCoordinates) {
  struct Case {
    const char* what;
    std::vector<double> lon, lat, lon_bnds, lat_bnds;
    bool box;
  };
  std::vector<Case> cases;
  {  // T42-like: 128 columns from a first centre at 0, Gaussian rows north to south, bounds.
    // 64 Gaussian latitudes in radians, turned into degrees and then reversed to run north to
    // south.
    std::vector<double> phi(64), w(64);
    grid_latitudes(64, phi.data(), w.data());
    std::vector<double> lat;
    for (double p : phi) lat.push_back(p * kRadToDeg);
    lat = reversed(lat);
    const std::vector<double> lon = steps(0.0, 2.8125, 128);
    // Latitude bounds at the midpoints between rows, the outer ones clipped to the poles.
    cases.push_back({"128 x 64 Gaussian, north to south, bounds", lon, lat, bounds_of(lon, 1.40625),
                     midpoint_bounds(lat, 90.0), false});
  }
  {  // 192 x 144: 1.875 x 1.25 degrees, first centre at 0, north to south, bounds, a region without values.
    const std::vector<double> lon = steps(0.0, 1.875, 192);
    // Rows -89.375 to 89.375 by 1.25, reversed to north to south.
    const std::vector<double> lat = reversed(steps(-89.375, 1.25, 144));
    cases.push_back({"192 x 144 north to south, bounds, a region without values", lon, lat, bounds_of(lon, 0.9375),
                     bounds_of(lat, 0.625), true});
  }
  {  // One degree from -180, rows south to north, no bounds.
    const std::vector<double> lon = steps(-179.5, 1.0, 360);
    const std::vector<double> lat = steps(-89.5, 1.0, 180);
    // No bounds at all, so the reader must derive the cell edges from the centres.
    cases.push_back({"360 x 180 from -180, no bounds, a region without values", lon, lat, {}, {}, true});
  }
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "cmip" + std::to_string(n++) + ".nc";
    write_nc(dir.file(name), cmip_file(c.lon, c.lat, c.lon_bnds, c.lat_bnds, c.box));
    // The year weighted by the lengths of its months, and July alone.
    const CfFieldResult year = read_cf(dir.file(name), {"tas", 0});
    const CfFieldResult july = read_cf(dir.file(name), {"tas", 7});
    // CDO applies the rightmost operator first: yearmonmean averages the year with month-length
    // weights, then remapcon remaps conservatively to the standard grid.
    const std::vector<double> cdo_year = run_cdo("remapcon,standard.txt -yearmonmean " + name, "tas");
    const std::vector<double> cdo_july = run_cdo("remapcon,standard.txt -selmon,7 " + name, "tas");
    expect_same_field(year.field, cdo_year, 1e-6, std::string(c.what) + ", the year");
    expect_same_field(july.field, cdo_july, 1e-6, std::string(c.what) + ", July");
    // The box must leave some standard cells without a year mean; the comparisons above already
    // require the same cells as CDO.
    if (c.box) {
      EXPECT_GT(std::count(year.field.begin(), year.field.end(), kMissing), 0) << c.what;
    }
  }
}

// ---------------------------------------------------------------------------
// Calendars: periods by calendar month, weights by sample length.

enum class Cal { standard, proleptic, julian, noleap, all_leap, day360 };

// Maps each calendar name written in a file to the calendar it means; several names share one
// calendar, and each is tested as its own file.
struct CalendarName {
  const char* name;
  Cal cal;
};
const CalendarName kCalendars[] = {
    {"standard", Cal::standard}, {"gregorian", Cal::standard}, {"proleptic_gregorian", Cal::proleptic},
    {"julian", Cal::julian},     {"noleap", Cal::noleap},      {"365_day", Cal::noleap},
    {"all_leap", Cal::all_leap}, {"366_day", Cal::all_leap},   {"360_day", Cal::day360}};

// Index month - 1; a message refusing a period must name the month that has no sample.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Days from the first of month m of year y to the first of the next month,
// as they pass (October 1582 of the standard calendar passes in 21 days).
int days_in(Cal c, long y, int m) {
  static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Every month of a 360-day calendar has 30 days, February included.
  if (c == Cal::day360) return 30;
  if (c == Cal::standard && y == 1582 && m == 10) return 21;
  if (m != 2) return kLen[m - 1];
  // Gregorian rule: 1900 is not leap (divisible by 100, not by 400), 2000 is.
  const bool gregorian = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  bool leap = false;
  switch (c) {
    case Cal::standard:
      // The standard calendar uses the Julian rule before 1582: February 1500 has 29 days there,
      // but 28 in the proleptic Gregorian calendar.
      leap = y < 1582 ? y % 4 == 0 : gregorian;
      break;
    case Cal::proleptic:
      leap = gregorian;
      break;
    case Cal::julian:
      leap = y % 4 == 0;
      break;
    case Cal::noleap:
      leap = false;
      break;
    case Cal::all_leap:
      leap = true;
      break;
    case Cal::day360:
      break;
  }
  return leap ? 29 : 28;
}

// Days from y0-01-01 to the first of month m of year y (not before y0).
double month_start(Cal c, long y0, long y, int m) {
  // Whole years from y0 up to y - 1, then the months of year y before m. Example: noleap, y0 1899,
  // March 1900: 365 + 31 + 28 = 424.
  double d = 0.0;
  for (long yy = y0; yy < y; ++yy) {
    for (int mm = 1; mm <= 12; ++mm) d += days_in(c, yy, mm);
  }
  for (int mm = 1; mm < m; ++mm) d += days_in(c, y, mm);
  return d;
}

// The month (1..12) in which the instant `days` after y0-01-01 falls.
int month_at(Cal c, long y0, double days) {
  // Walks months forward from y0 until the one holding `days`; each month is half open, so in
  // noleap from 1899 day 31 is February. `days` must be at least 0, or no month holds it.
  double start = 0.0;
  for (long y = y0;; ++y) {
    for (int m = 1; m <= 12; ++m) {
      const double next = start + days_in(c, y, m);
      if (days >= start && days < next) return m;
      start = next;
    }
  }
}

// A time series of a calendar test.
struct Series {
  const char* what;
  enum class Units { days, hours, months, years, month_of_year } units;
  // For a month-of-year axis no reference date is written; the series below then give 0.
  long y0;                                   // the units' reference year (1 January)
  // Month 0 marks a sample of a whole year.
  std::vector<std::pair<long, int>> months;  // (year, month) of each sample; month 0: the whole year
  bool bounds;                               // the time coordinate has bounds
  // With `end_stamp`, each time value is its upper bound rather than the midpoint, so the reader
  // must place the sample by its bounds.
  bool end_stamp = false;                    // each time value is the end of its bounds
  const char* units_text = nullptr;          // for a month-of-year axis: its units (nullptr: none)
};

// n consecutive months from (y, m), rolling into the next year after December: months_from(1899,
// 7, 12) runs July 1899 to June 1900.
std::vector<std::pair<long, int>> months_from(long y, int m, int n) {
  std::vector<std::pair<long, int>> out;
  for (int k = 0; k < n; ++k) {
    out.push_back({y, m});
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  return out;
}

// Each sample is a whole year, marked by month 0.
std::vector<std::pair<long, int>> years_from(long y, int n) {
  std::vector<std::pair<long, int>> out;
  for (int k = 0; k < n; ++k) out.push_back({y + k, 0});
  return out;
}

// What a series should read as: per sample its month, weight and value.
struct Expected {
  std::vector<int> month;
  std::vector<double> weight, value;
};

// Builds the file of series `s` in calendar `cal` (named `cal_name`) and what it should read as.
NcFile calendar_file(const Series& s, const char* cal_name, Cal cal, Expected& e) {
  // beg and end are days since y0-01-01 in this calendar, whatever units the file will use.
  const std::size_t n = s.months.size();
  std::vector<double> beg(n), end(n);  // days since y0-01-01
  for (std::size_t k = 0; k < n; ++k) {
    const auto [y, m] = s.months[k];
    if (s.units == Series::Units::month_of_year) {
      // A month-of-year sample lasts the month's length in a non-leap year (29 days for February
      // in all_leap, 30 for every month in 360_day): 28 for February in the standard calendar.
      beg[k] = 0.0;
      end[k] = cal == Cal::day360     ? 30
               : cal == Cal::all_leap ? days_in(Cal::all_leap, 1, m)
                                      : days_in(Cal::noleap, 1, m);
    } else if (m == 0) {
      beg[k] = month_start(cal, s.y0, y, 1);
      end[k] = month_start(cal, s.y0, y + 1, 1);
    } else {
      beg[k] = month_start(cal, s.y0, y, m);
      end[k] = beg[k] + days_in(cal, y, m);
    }
  }
  // Time values and bounds in the file's units.
  std::vector<double> t(n), tb;
  // Converts each sample's span into the file's units; months and years since count whole units,
  // so July 1899 from 1850 is (49 * 12 + 6) = 594 to 595.
  for (std::size_t k = 0; k < n; ++k) {
    const auto [y, m] = s.months[k];
    double lo = 0.0, hi = 0.0;
    switch (s.units) {
      case Series::Units::days:
        lo = beg[k], hi = end[k];
        break;
      case Series::Units::hours:
        lo = 24.0 * beg[k], hi = 24.0 * end[k];
        break;
      case Series::Units::months:
        lo = static_cast<double>((y - s.y0) * 12 + m - 1), hi = lo + 1.0;
        break;
      case Series::Units::years:
        lo = static_cast<double>(y - s.y0), hi = lo + 1.0;
        break;
      case Series::Units::month_of_year:
        lo = hi = m;
        break;
    }
    // Month-of-year axes store the month number itself; otherwise the midpoint, or the upper bound
    // with end_stamp.
    t[k] = s.units == Series::Units::month_of_year ? m : s.end_stamp ? hi : 0.5 * (lo + hi);
    tb.push_back(lo);
    tb.push_back(hi);
  }
  // Each sample's month and weight: from its bounds, else from its time and
  // the midpoints between neighbouring times (the ends mirrored).
  e = {};
  std::vector<double> centre(n);
  // Centres in days, so the expected weights hold whatever the file's units; for months-since
  // files the reader must turn month counts into calendar days.
  for (std::size_t k = 0; k < n; ++k) centre[k] = 0.5 * (beg[k] + end[k]);
  for (std::size_t k = 0; k < n; ++k) {
    double w = end[k] - beg[k];
    // Without bounds, a sample spans from the midpoint with its previous centre to the one with
    // its next, the ends mirrored: noleap July 1899 from 1899 has centre 196.5 and August 227.5,
    // giving 181 to 212, 31 days.
    if (!s.bounds && s.units != Series::Units::month_of_year) {
      const double lo = k == 0 ? 1.5 * centre[0] - 0.5 * centre[1] : 0.5 * (centre[k - 1] + centre[k]);
      const double hi = k + 1 == n ? 1.5 * centre[k] - 0.5 * centre[k - 1] : 0.5 * (centre[k] + centre[k + 1]);
      w = hi - lo;
    }
    // A whole year without bounds centres 182.5 days into a noleap year, which month_at puts in
    // July, so such a sample is expected to count as July.
    int month = s.units == Series::Units::month_of_year ? s.months[k].second : month_at(cal, s.y0, centre[k]);
    // A sample whose bounds span more than a month (a year) belongs to no calendar month.
    if (s.bounds && end[k] - beg[k] > 31.5) month = 0;
    e.month.push_back(month);
    e.weight.push_back(w);
    // 1000 times the month plus the sample's index, so a mean reveals which samples went into it:
    // sample 3 in October stores 10003.
    e.value.push_back(1000.0 * month + static_cast<double>(k));
  }

  NcFile f;
  // A coarse 8 x 4 global grid; every point of a sample has the same value, so any cell of the
  // read field must equal the weighted mean.
  f.dims = {{"time", n}, {"lat", 4}, {"lon", 8}, {"bnds", 2}};
  std::vector<Att> tatts{text_att("calendar", cal_name)};
  const std::string y0 = std::to_string(s.y0);
  switch (s.units) {
    case Series::Units::days:
      tatts.push_back(text_att("units", "days since " + y0 + "-01-01"));
      break;
    case Series::Units::hours:
      tatts.push_back(text_att("units", "hours since " + y0 + "-01-01 00:00:00"));
      break;
    case Series::Units::months:
      // Written with an unpadded date, a second form of reference date for the parser.
      tatts.push_back(text_att("units", "months since " + y0 + "-1-1"));
      break;
    case Series::Units::years:
      tatts.push_back(text_att("units", "years since " + y0 + "-01-01"));
      break;
    case Series::Units::month_of_year:
      if (s.units_text) tatts.push_back(text_att("units", s.units_text));
      break;
  }
  if (s.bounds) {
    tatts.push_back(text_att("bounds", "time_bnds"));
    f.vars.push_back({"time_bnds", {"time", "bnds"}, tb, {}});
  }
  f.vars.push_back({"time", {"time"}, t, tatts});
  f.vars.push_back({"lat", {"lat"}, steps(-67.5, 45.0, 4), {text_att("units", "degrees_north")}});
  f.vars.push_back({"lon", {"lon"}, steps(0.0, 45.0, 8), {text_att("units", "degrees_east")}});
  NcVar tas{"tas", {"time", "lat", "lon"}, {}, {text_att("units", "K")}};
  tas.values =
      values_over(f, tas.dims, [&](const std::map<std::string, std::size_t>& at) { return e.value[at.at("time")]; });
  f.vars.push_back(tas);
  return f;
}

TEST_F(CfFieldReaderTest, PeriodsAreCalendarMonthsInEveryCalendar) {
  // Samples from July 1899 to June 1900: February 1900 is a leap month of the
  // julian calendar only (and of all_leap); February 1500 also of the
  // standard calendar, which counts Julian dates before October 1582 (and
  // October 1582 passes in 21 days).
  const auto july = months_from(1899, 7, 12);
  // A gappy series: three Februaries (2000 a leap year but in noleap), no
  // March .. November but May 2002, one December.
  const std::vector<std::pair<long, int>> gappy{{2000, 1}, {2000, 2}, {2001, 2}, {2002, 2}, {2002, 5}, {2003, 12}};
  // Each series is written in every calendar, giving each reader path every calendar's month
  // lengths and leap rules.
  const std::vector<Series> series{
      {"July to June, days since, bounds", Series::Units::days, 1850, july, true},
      {"July to June, days since, stamped at the end of each month, bounds", Series::Units::days, 1899, july, true,
       true},
      {"July to June, hours since, no bounds", Series::Units::hours, 1899, july, false},
      {"July to June, months since, bounds", Series::Units::months, 1850, july, true},
      {"July to June, months since, no bounds", Series::Units::months, 1899, july, false},
      {"July 1582 to June 1583, days since, bounds", Series::Units::days, 1582, months_from(1582, 7, 12), true},
      {"July 1499 to June 1500, days since, bounds", Series::Units::days, 1499, months_from(1499, 7, 12), true},
      {"gappy, days since, bounds", Series::Units::days, 1999, gappy, true},
      {"gappy, hours since, no bounds", Series::Units::hours, 2000, gappy, false},
      {"gappy, months since, bounds", Series::Units::months, 1999, gappy, true},
      {"1899 .. 1903, years since, bounds", Series::Units::years, 1897, years_from(1899, 5), true},
      {"1899 .. 1903, years since, no bounds", Series::Units::years, 1899, years_from(1899, 5), false},
      {"months of the year, no units", Series::Units::month_of_year, 0, months_from(1, 1, 12), false},
      {"months of the year, units \"month\"", Series::Units::month_of_year, 0, months_from(1, 1, 12), false, false,
       "month"},
  };
  int n = 0;
  // Each calendar name with each series makes its own file; one reader serves all 24 requests on
  // it.
  for (const CalendarName& cal : kCalendars) {
    for (const Series& s : series) {
      const std::string what = std::string(cal.name) + ", " + s.what;
      Expected e;
      const std::string path = write("calendar" + std::to_string(n++), calendar_file(s, cal.name, cal.cal, e));
      int ncid = -1;
      check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path);
      CfFieldReader reader(ncid, path);
      for (int period = 0; period <= 12; ++period) {
        for (bool seasons : {false, true}) {
          // A season needs a middle month, so period 0 is asked only as the whole year.
          if (period == 0 && seasons) continue;
          const std::string req = what + ", period " + std::to_string(period) + (seasons ? " (season)" : "");
          std::vector<int> months;
          if (period == 0) {
            for (int m = 1; m <= 12; ++m) months.push_back(m);
          } else if (seasons) {
            // Three months centred on the period, wrapping at the year's ends: period 1 gives
            // December, January, February; period 12 gives November, December, January.
            months = {period == 1 ? 12 : period - 1, period, period == 12 ? 1 : period + 1};
          } else {
            months = {period};
          }
          // The first requested month with no sample, or 0. Series whose samples are whole years
          // with bounds have only month 0, so every period from 1 on lacks a month and must be
          // refused.
          int lacking = 0;
          if (period > 0) {
            for (int m : months) {
              if (lacking == 0 && std::find(e.month.begin(), e.month.end(), m) == e.month.end()) lacking = m;
            }
          }
          double sum = 0.0, wsum = 0.0;
          for (std::size_t k = 0; k < e.month.size(); ++k) {
            // Period 0 takes every sample, whole years included.
            if (period > 0 && std::find(months.begin(), months.end(), e.month[k]) == months.end()) continue;
            sum += e.weight[k] * e.value[k];
            wsum += e.weight[k];
          }
          try {
            const CfFieldResult r = reader.read({"tas", period, seasons, 1});
            // The message, which indexes kMonthNames by lacking - 1, is built only when this
            // expectation fails, that is when lacking is at least 1.
            EXPECT_EQ(lacking, 0) << req << ": read although " << kMonthNames[lacking - 1] << " has no sample";
            ASSERT_EQ(r.field.size(), static_cast<std::size_t>(kNlon * kNlat)) << req;
            // The field is uniform, so the first and last cells stand for all; the tolerance is
            // 1e-9 relative to the expected mean.
            EXPECT_NEAR(r.field[0], sum / wsum, 1e-9 * std::fabs(sum / wsum)) << req;
            EXPECT_NEAR(r.field[kNlon * kNlat - 1], sum / wsum, 1e-9 * std::fabs(sum / wsum)) << req;
          } catch (const Fatal& f) {
            const std::string msg = f.joined();
            // A refusal when every month has samples is a failure; otherwise the message must name
            // the file, the quoted variable and the missing month.
            if (lacking == 0) {
              ADD_FAILURE() << req << ": " << msg;
              continue;
            }
            EXPECT_NE(msg.find(path), std::string::npos) << req << ": " << msg;
            EXPECT_NE(msg.find("\"tas\""), std::string::npos) << req << ": " << msg;
            EXPECT_NE(msg.find(kMonthNames[lacking - 1]), std::string::npos) << req << ": " << msg;
          }
        }
      }
      nc_close(ncid);
    }
  }
}

// ---------------------------------------------------------------------------
// Refusals.

// A small global file: "tas"(time, lat, lon), 2 samples on 8 x 4 cells.
NcFile small_file() {
  // A valid global file of two samples, mid-January and mid-February 2000, without time bounds;
  // each refusal case changes one thing of it.
  NcFile f;
  f.dims = {{"time", 2}, {"lat", 4}, {"lon", 8}};
  f.vars.push_back(
      {"time", {"time"}, {15.5, 45.0}, {text_att("units", "days since 2000-01-01"), text_att("calendar", "standard")}});
  f.vars.push_back({"lat", {"lat"}, steps(-67.5, 45.0, 4), {text_att("units", "degrees_north")}});
  f.vars.push_back({"lon", {"lon"}, steps(0.0, 45.0, 8), {text_att("units", "degrees_east")}});
  f.vars.push_back({"tas", {"time", "lat", "lon"}, std::vector<double>(64, 280.0), {text_att("units", "K")}});
  return f;
}

// Sets the text attribute `name` of `v`, replacing one of that name.
void set_att(NcVar& v, const std::string& name, const std::string& value) {
  // Replaces the first attribute of that name by a text one, even if it held numbers; otherwise
  // appends one.
  for (Att& a : v.atts) {
    if (a.name == name) {
      a = text_att(name, value);
      return;
    }
  }
  v.atts.push_back(text_att(name, value));
}

// Replaces the horizontal dimensions of "tas" in `f` by `dims` (with sizes)
// and gives it 280 K everywhere.
void horizontal(NcFile& f, std::vector<std::pair<std::string, std::size_t>> dims) {
  // Keeps only the time dimension and variable; every other variable, lat and lon included, is
  // dropped, and callers add their own coordinates afterwards.
  f.dims = {{"time", 2}};
  std::vector<std::string> names{"time"};
  for (auto& d : dims) {
    f.dims.push_back(d);
    names.push_back(d.first);
  }
  std::vector<NcVar> kept;
  for (NcVar& v : f.vars) {
    if (v.name == "time") kept.push_back(v);
  }
  f.vars = kept;
  NcVar tas{"tas", names, {}, {text_att("units", "K")}};
  // A fresh "tas" over time and the given dimensions, 280 everywhere; a later f.var("tas") finds
  // this one.
  tas.values = values_over(f, names, [](const std::map<std::string, std::size_t>&) { return 280.0; });
  f.vars.push_back(tas);
}

TEST_F(CfFieldReaderTest, GridsAndTimesThatCannotBeReadAreRefusedNamingFileVariableAndReason) {
  struct Case {
    const char* what;
    NcFile file;
    // Each must appear in the message; the file's path and "\"tas\"" are checked for every case.
    std::vector<std::string> words;  // besides the file and the variable
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, std::vector<std::string> words, const std::function<void(NcFile&)>& change) {
    NcFile f = small_file();
    change(f);
    cases.push_back({what, f, std::move(words)});
  };
  // A third dimension with no coordinate variable, so it has no role the reader knows.
  add("a dimension of unknown role", {"\"member\"", "not longitude, latitude, level or time"}, [](NcFile& f) {
    f.dims.push_back({"member", 3});
    NcVar& tas = f.var("tas");
    tas.dims = {"time", "member", "lat", "lon"};
    tas.values.assign(2 * 3 * 4 * 8, 280.0);
  });
  // A second dimension with degrees_east units: two longitude axes on one variable.
  add("two longitude dimensions", {"\"lon\"", "\"lon2\"", "both are longitude"}, [](NcFile& f) {
    f.dims.push_back({"lon2", 2});
    f.vars.push_back({"lon2", {"lon2"}, {0.0, 180.0}, {text_att("units", "degrees_east")}});
    NcVar& tas = f.var("tas");
    tas.dims = {"time", "lat", "lon2", "lon"};
    tas.values.assign(2 * 4 * 2 * 8, 280.0);
  });
  add("longitudes not monotonic", {"\"lon\"", "not strictly monotonic"},
      [](NcFile& f) { f.var("lon").values = {0, 45, 90, 135, 180, 270, 225, 315}; });
  add("latitudes not monotonic", {"\"lat\"", "not strictly monotonic"}, [](NcFile& f) {
    f.var("lat").values = {-67.5, 22.5, -22.5, 67.5};
  });
  add("a repeated longitude", {"\"lon\"", "not strictly monotonic"},
      [](NcFile& f) { f.var("lon").values = {0, 45, 90, 90, 180, 225, 270, 315}; });
  // Eight columns 5 degrees apart cover only 40 degrees of longitude.
  add("a regional grid in longitude", {"regional grid"}, [](NcFile& f) { f.var("lon").values = steps(0, 5, 8); });
  // With bounds the columns span -180 to -140, still only 40 degrees.
  add("a regional grid in longitude, with bounds", {"regional grid"}, [](NcFile& f) {
    f.dims.push_back({"bnds", 2});
    f.var("lon").values = steps(-177.5, 5, 8);
    set_att(f.var("lon"), "bounds", "lon_bnds");
    f.vars.push_back({"lon_bnds", {"lon", "bnds"}, bounds_of(steps(-177.5, 5, 8), 2.5), {}});
  });
  add("a regional grid in latitude", {"regional grid"}, [](NcFile& f) { f.var("lat").values = steps(30, 5, 4); });
  add("latitudes beyond the pole", {"120", "outside -90 to 90"}, [](NcFile& f) {
    f.var("lat").values = {-60, 0, 60, 120};
  });
  // The last pair, 45 to 60, does not hold its centre 67.5; the other three pairs do.
  add("bounds that do not hold their cells", {"bounds", "do not hold its centre"}, [](NcFile& f) {
    f.dims.push_back({"bnds", 2});
    set_att(f.var("lat"), "bounds", "lat_bnds");
    f.vars.push_back({"lat_bnds", {"lat", "bnds"}, {-90, -45, -45, 0, 0, 45, 45, 60}, {}});
  });
  // The grid mapping variable names a rotated pole; the message must name that variable, quoted.
  add("a rotated pole by its grid mapping", {"rotated-pole", "\"rotated_pole\""}, [](NcFile& f) {
    horizontal(f, {{"rlat", 4}, {"rlon", 8}});
    f.vars.push_back({"rlat", {"rlat"}, steps(-30, 20, 4), {text_att("units", "degrees")}});
    f.vars.push_back({"rlon", {"rlon"}, steps(-40, 10, 8), {text_att("units", "degrees")}});
    f.vars.push_back({"rotated_pole",
                      {},
                      {},
                      {text_att("grid_mapping_name", "rotated_latitude_longitude"),
                       num_att("grid_north_pole_latitude", {39.25}, NC_DOUBLE),
                       num_att("grid_north_pole_longitude", {-162.0}, NC_DOUBLE)}});
    set_att(f.var("tas"), "grid_mapping", "rotated_pole");
  });
  // No grid mapping: only the axes' standard names mark the grid as rotated.
  add("a rotated pole by its axes", {"rotated-pole", "standard_name"}, [](NcFile& f) {
    horizontal(f, {{"rlat", 4}, {"rlon", 8}});
    f.vars.push_back({"rlat",
                      {"rlat"},
                      steps(-30, 20, 4),
                      {text_att("units", "degrees"), text_att("standard_name", "grid_latitude")}});
    f.vars.push_back({"rlon",
                      {"rlon"},
                      steps(-40, 10, 8),
                      {text_att("units", "degrees"), text_att("standard_name", "grid_longitude")}});
  });
  // Coordinates in metres on projection axes, with a crs variable naming the projection.
  add("a projected grid", {"projected grid", "lambert_conformal_conic"}, [](NcFile& f) {
    horizontal(f, {{"y", 4}, {"x", 8}});
    f.vars.push_back(
        {"y", {"y"}, steps(0, 5e4, 4), {text_att("units", "m"), text_att("standard_name", "projection_y_coordinate")}});
    f.vars.push_back(
        {"x", {"x"}, steps(0, 5e4, 8), {text_att("units", "m"), text_att("standard_name", "projection_x_coordinate")}});
    f.vars.push_back({"crs", {}, {}, {text_att("grid_mapping_name", "lambert_conformal_conic")}});
    set_att(f.var("tas"), "grid_mapping", "crs");
  });
  add("a curvilinear grid", {"curvilinear", "\"nav_lat\"", "\"nav_lon\""}, [](NcFile& f) {
    horizontal(f, {{"y", 4}, {"x", 8}});
    NcVar lat{"nav_lat", {"y", "x"}, {}, {text_att("units", "degrees_north")}};
    NcVar lon{"nav_lon", {"y", "x"}, {}, {text_att("units", "degrees_east")}};
    // Two-dimensional latitudes and longitudes, each slightly tilted by the other index, so
    // neither is constant along a row or a column.
    lat.values = values_over(f, lat.dims, [](const std::map<std::string, std::size_t>& at) {
      return -67.5 + 45.0 * at.at("y") + 0.1 * at.at("x");
    });
    lon.values = values_over(
        f, lon.dims, [](const std::map<std::string, std::size_t>& at) { return 45.0 * at.at("x") + 0.1 * at.at("y"); });
    f.vars.push_back(lat);
    f.vars.push_back(lon);
    set_att(f.var("tas"), "coordinates", "nav_lat nav_lon");
  });
  // One horizontal dimension of 32 cells, located by 1-D clat and clon named in the coordinates
  // attribute.
  add("an unstructured grid", {"unstructured", "\"ncells\""}, [](NcFile& f) {
    horizontal(f, {{"ncells", 32}});
    f.vars.push_back({"clat", {"ncells"}, steps(-80, 5, 32), {text_att("units", "degrees_north")}});
    f.vars.push_back({"clon", {"ncells"}, steps(0, 11, 32), {text_att("units", "degrees_east")}});
    set_att(f.var("tas"), "coordinates", "clat clon");
  });
  add("an unstructured mesh", {"unstructured", "\"mesh2d\""}, [](NcFile& f) {
    horizontal(f, {{"nFaces", 32}});
    f.vars.push_back({"mesh2d", {}, {}, {text_att("cf_role", "mesh_topology")}});
    set_att(f.var("tas"), "mesh", "mesh2d");
    set_att(f.var("tas"), "location", "face");
  });
  add("a single point series with scalar coordinates", {"single point"}, [](NcFile& f) {
    // With no horizontal dimensions "tas" is a bare time series; its position comes from scalar
    // lat and lon named in coordinates.
    horizontal(f, {});
    f.vars.push_back({"lat", {}, {52.1}, {text_att("units", "degrees_north")}});
    f.vars.push_back({"lon", {}, {5.2}, {text_att("units", "degrees_east")}});
    set_att(f.var("tas"), "coordinates", "lat lon");
  });
  // A grid of one cell, 52.1 N and 5.2 E, which is still only a point.
  add("a single point series on dimensions of length 1", {"single point"}, [](NcFile& f) {
    horizontal(f, {{"lat", 1}, {"lon", 1}});
    f.vars.push_back({"lat", {"lat"}, {52.1}, {text_att("units", "degrees_north")}});
    f.vars.push_back({"lon", {"lon"}, {5.2}, {text_att("units", "degrees_east")}});
  });
  add("no latitude", {"no latitude"}, [](NcFile& f) {
    // Longitude alone, with no latitude dimension or variable.
    horizontal(f, {{"lon", 8}});
    f.vars.push_back({"lon", {"lon"}, steps(0.0, 45.0, 8), {text_att("units", "degrees_east")}});
  });
  add("time units without a date", {"time units", "\"days since\""},
      [](NcFile& f) { set_att(f.var("time"), "units", "days since"); });
  add("time units with month 13", {"time units", "month 13"},
      [](NcFile& f) { set_att(f.var("time"), "units", "days since 2000-13-01"); });
  add("time units of no unit of time", {"time units", "\"fortnights\""},
      [](NcFile& f) { set_att(f.var("time"), "units", "fortnights since 2000-01-01"); });
  add("time units without \"since\"", {"time units", "\"days after 2000-01-01\""},
      [](NcFile& f) { set_att(f.var("time"), "units", "days after 2000-01-01"); });
  // 2001 is not a leap year, so 29 February 2001 is not a date.
  add("a reference date the calendar lacks", {"time units", "2001-02-29"},
      [](NcFile& f) { set_att(f.var("time"), "units", "days since 2001-02-29"); });
  // 10 October 1582 lies in the days 5 to 14 October that the standard calendar skips.
  add("a reference date in the ten days of 1582", {"time units", "1582-10-10"},
      [](NcFile& f) { set_att(f.var("time"), "units", "days since 1582-10-10"); });
  add("time bounds that are not in the file", {"\"time\"", "\"time_bnds\"", "not in the file"},
      [](NcFile& f) { set_att(f.var("time"), "bounds", "time_bnds"); });
  add("time bounds of the wrong shape", {"\"time\"", "\"time_bnds\"", "not of shape"}, [](NcFile& f) {
    f.dims.push_back({"three", 3});
    set_att(f.var("time"), "bounds", "time_bnds");
    // Two samples times three values: the right count for the wrong shape.
    f.vars.push_back({"time_bnds", {"time", "three"}, {0, 15, 31, 31, 45, 59}, {}});
  });
  add("time bounds that do not hold their samples", {"time value 15.5", "outside its bounds 31 and 59"}, [](NcFile& f) {
    f.dims.push_back({"bnds", 2});
    set_att(f.var("time"), "bounds", "time_bnds");
    // The two pairs are swapped, so sample 0 at 15.5 sits in 31 to 59.
    f.vars.push_back({"time_bnds", {"time", "bnds"}, {31, 59, 0, 31}, {}});
  });
  add("an unknown calendar", {"unknown calendar", "\"mayan\""},
      [](NcFile& f) { set_att(f.var("time"), "calendar", "mayan"); });
  add("months of the year beyond 12", {"not a month of the year"}, [](NcFile& f) {
    // No attributes at all, so no units: a time axis read as months of the year, where 13 has no
    // month.
    f.var("time").values = {12, 13};
    f.var("time").atts = {};
  });

  int n = 0;
  for (const Case& c : cases) {
    const std::string path = write("refused" + std::to_string(n++), c.file);
    // The whole year is requested, so no refusal here rests on a missing month.
    const std::string msg = fatal_of(path, {"tas", 0});
    ASSERT_FALSE(msg.empty()) << c.what << ": read without a word";
    EXPECT_NE(msg.find(path), std::string::npos) << c.what << ": " << msg;
    EXPECT_NE(msg.find("\"tas\""), std::string::npos) << c.what << ": " << msg;
    for (const std::string& w : c.words) EXPECT_NE(msg.find(w), std::string::npos) << c.what << ": " << msg;
  }
}

// Text of the file that a message quotes is cut to its first 200 characters
// and its control characters are shown escaped: a huge attribute makes no huge
// line, and no escape sequence of the file reaches the terminal.
TEST_F(CfFieldReaderTest, FileTextInMessagesIsCutAndEscaped) {
  struct Case {
    const char* what;
    const char* att;  // of "time"
    std::string value;
    std::string quoted;  // as the message quotes it
  };
  // A calendar attribute of 2^20 characters; the message may quote only its first 200, followed by
  // "...".
  const std::string megabyte(1 << 20, 'x');
  const Case cases[] = {
      {"a calendar of a megabyte", "calendar", megabyte, "unknown calendar \"" + megabyte.substr(0, 200) + "...\""},
      {"a calendar with an escape sequence", "calendar", "\x1b]0;owned\x07\x1b[2Jno\nleap",
       "unknown calendar \"\\x1b]0;owned\\x07\\x1b[2Jno\\nleap\""},
      {"time units with a tab and a terminal's colour", "units", "days\tafter \x1b[31m2000-01-01",
       "time units \"days\\tafter \\x1b[31m2000-01-01\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NcFile f = small_file();
    set_att(f.var("time"), c.att, c.value);
    const std::string path = write("quoted" + std::to_string(n++), f);
    const std::string msg = fatal_of(path, {"tas", 0});
    EXPECT_NE(msg.find(c.quoted), std::string::npos) << msg.substr(0, 1000);
    // Bounds the whole message, whatever the attribute's size.
    EXPECT_LT(msg.size(), 1000u);
    // Every character except the last is checked for raw escape, bell and tab characters.
    for (char ch : msg.substr(0, msg.size() - 1)) EXPECT_FALSE(ch == '\x1b' || ch == '\x07' || ch == '\t') << msg;
  }
}

// ---------------------------------------------------------------------------
// Values marked as no data.

TEST_F(CfFieldReaderTest, ValuesMarkedAsNoDataStayOutOfEveryMean) {
  // A 1.875-degree grid whose columns are halves of the standard grid's,
  // three samples of 31, 28 and 31 days.
  const std::vector<double> lon = steps(0.9375, 1.875, 192), lat = steps(-89.0625, 1.875, 96);
  // The days of January, February and March in the noleap calendar, matching the time bounds
  // written below.
  const double weights[3] = {31.0, 28.0, 31.0};
  // Which points have no value in sample t: every sample in a box (whole
  // standard cells have none), all but the second in another box, and a
  // scatter.
  auto none_in_all = [&](std::size_t i, std::size_t j) { return i >= 16 && i < 28 && j >= 40 && j < 52; };
  // Columns 100 to 115 and rows 60 to 71: 187.5 to 217.5 east, 22.5 to 45 north, with values in
  // the second sample only.
  auto only_second = [&](std::size_t i, std::size_t j) { return i >= 100 && i < 116 && j >= 60 && j < 72; };
  auto no_value = [&](std::size_t i, std::size_t j, std::size_t t) {
    if (none_in_all(i, j)) return true;
    if (only_second(i, j)) return t != 1;
    // Outside the boxes, a scatter of about one point in eleven per sample, a different set in
    // each sample.
    return (i * 31 + j * 17 + t * 7) % 11 == 0;
  };
  // The stored value of a point with a value (packed kinds: the integer).
  auto stored = [](std::size_t i, std::size_t j, std::size_t t, bool packed) {
    // For packed kinds an integer from -9500 to 9500, within a short and inside the valid_range of
    // -10000 to 10000 below; point (0, 0) of sample 0 stores -9500, read as -95 + 250 = 155 K.
    if (packed) return static_cast<double>(static_cast<long>((i * 37 + j * 101 + t * 1009) % 19001) - 9500);
    return 250.0 + 0.25 * static_cast<double>(i % 17) + 0.5 * static_cast<double>(j) + 3.0 * static_cast<double>(t);
  };

  struct Case {
    const char* what;
    nc_type type;
    std::vector<Att> atts;
    // `mark` takes the running count of points without a value, so cases alternate two markers in
    // file order.
    std::function<double(std::size_t)> mark;  // the stored value of the n-th point without a value
    // static_cast<double>(0.01f) where the scale_factor is stored as a float: the expected
    // unpacking uses the float's value, not exactly 0.01.
    double scale = 0.0;                       // packed kinds: stored * scale + 250; 0: not packed
  };
  const std::vector<Case> cases{
      {"_FillValue", NC_FLOAT, {num_att("_FillValue", {1e20}, NC_FLOAT)}, [](std::size_t) { return 1e20; }},
      {"_FillValue of a double",
       NC_DOUBLE,
       {num_att("_FillValue", {-9999.0}, NC_DOUBLE)},
       [](std::size_t) { return -9999.0; }},
      {"missing_value", NC_FLOAT, {num_att("missing_value", {-999.0}, NC_FLOAT)}, [](std::size_t) { return -999.0; }},
      {"_FillValue and missing_value",
       NC_FLOAT,
       {num_att("_FillValue", {1e20}, NC_FLOAT), num_att("missing_value", {-1.0}, NC_FLOAT)},
       [](std::size_t k) { return k % 2 ? 1e20 : -1.0; }},
      {"the type's default fill", NC_FLOAT, {}, [](std::size_t) { return static_cast<double>(NC_FILL_FLOAT); }},
      {"valid_range",
       NC_DOUBLE,
       {num_att("valid_range", {100.0, 400.0}, NC_DOUBLE)},
       [](std::size_t k) { return k % 2 ? 1000.0 : -5.0; }},
      {"valid_min", NC_FLOAT, {num_att("valid_min", {100.0}, NC_FLOAT)}, [](std::size_t) { return 50.0; }},
      {"valid_max", NC_DOUBLE, {num_att("valid_max", {400.0}, NC_DOUBLE)}, [](std::size_t) { return 500.0; }},
      {"NaN in doubles", NC_DOUBLE, {}, [](std::size_t) { return kNaN; }},
      {"NaN in floats with a _FillValue",
       NC_FLOAT,
       {num_att("_FillValue", {1e20}, NC_FLOAT)},
       [](std::size_t k) { return k % 2 ? kNaN : 1e20; }},
      {"packed shorts with _FillValue",
       NC_SHORT,
       {num_att("scale_factor", {0.01}, NC_FLOAT), num_att("add_offset", {250.0}, NC_FLOAT),
        num_att("_FillValue", {-32767.0}, NC_SHORT)},
       [](std::size_t) { return -32767.0; },
       static_cast<double>(0.01f)},
      {"packed shorts with missing_value and a valid_range as stored",
       NC_SHORT,
       {num_att("scale_factor", {0.01}, NC_DOUBLE), num_att("add_offset", {250.0}, NC_DOUBLE),
        num_att("missing_value", {32767.0}, NC_SHORT), num_att("valid_range", {-10000.0, 10000.0}, NC_SHORT)},
       [](std::size_t k) { return k % 2 ? 32767.0 : -20000.0; },
       0.01},
  };

  for (const Case& c : cases) {
    NcFile f;
    f.dims = {{"time", 3}, {"lat", lat.size()}, {"lon", lon.size()}, {"bnds", 2}};
    f.vars.push_back({"time",
                      {"time"},
                      {15.5, 45.0, 74.5},
                      {text_att("units", "days since 2001-01-01"), text_att("calendar", "noleap"),
                       text_att("bounds", "time_bnds")}});
    f.vars.push_back({"time_bnds", {"time", "bnds"}, {0, 31, 31, 59, 59, 90}, {}});
    f.vars.push_back({"lat", {"lat"}, lat, {text_att("units", "degrees_north")}});
    f.vars.push_back({"lon", {"lon"}, lon, {text_att("units", "degrees_east")}});
    NcVar v{"tas", {"time", "lat", "lon"}, {}, c.atts, c.type};
    v.atts.push_back(text_att("units", "K"));
    std::size_t marks = 0;
    // `marks` counts in the order values_over visits points, which is the file's value order.
    v.values = values_over(f, v.dims, [&](const std::map<std::string, std::size_t>& at) {
      const std::size_t i = at.at("lon"), j = at.at("lat"), t = at.at("time");
      return no_value(i, j, t) ? c.mark(marks++) : stored(i, j, t, c.scale > 0.0);
    });
    f.vars.push_back(v);
    // The case's index in `cases` names its file.
    const std::string path = write(std::string("marks_") + std::to_string(&c - cases.data()), f);

    // Each point's mean over its samples with a value, then the area mean of
    // the points with a value.
    auto value = [&](std::size_t i, std::size_t j, std::size_t t) {
      const double s = stored(i, j, t, c.scale > 0.0);
      return c.scale > 0.0 ? s * c.scale + 250.0 : s;
    };
    // Each point's time mean weighted by month length over its samples with a value (NaN when
    // none), then the area mean onto the standard grid with the 1.875-degree edges; `second_only`
    // keeps only the second sample.
    auto expected = [&](bool second_only) {
      std::vector<double> mean;
      for (std::size_t j = 0; j < lat.size(); ++j) {
        for (std::size_t i = 0; i < lon.size(); ++i) {
          double sum = 0.0, w = 0.0;
          for (std::size_t t = 0; t < 3; ++t) {
            if (no_value(i, j, t) || (second_only && t != 1)) continue;
            sum += weights[t] * value(i, j, t);
            w += weights[t];
          }
          mean.push_back(w > 0.0 ? sum / w : kNaN);
        }
      }
      return reference_average(steps(0.0, 1.875, 193), steps(-90.0, 1.875, 97), mean);
    };
    const CfFieldResult r = read_cf(path, {"tas", 0});
    ASSERT_TRUE(r.found) << c.what;
    const std::vector<double> want = expected(false);
    expect_same_field(r.field, want, 1e-6, c.what);

    // Standard cells wholly in the first box have no value; those wholly in
    // the second hold the area mean of the second sample alone.
    const std::vector<double> second = expected(true);
    int empty = 0, single = 0;
    const StandardCells& sc = standard_cells();
    for (int jj = 0; jj < kNlat; ++jj) {
      // The cell's southern and northern edges in degrees, recovered from the sines of its edges.
      const double s = std::asin(sc.sin_edges[jj]) * kRadToDeg, n = std::asin(sc.sin_edges[jj + 1]) * kRadToDeg;
      for (int ii = 0; ii < kNlon; ++ii) {
        const double w = sc.lon_edges[ii], e = sc.lon_edges[ii + 1];
        const std::size_t k = static_cast<std::size_t>(ii + kNlon * jj);
        // A standard cell wholly inside the first box has no point with a value in any sample, so
        // it must be kMissing.
        if (w >= 30.0 && e <= 52.5 && s >= -15.0 && n <= 7.5) {
          EXPECT_EQ(r.field[k], kMissing) << c.what << ": cell " << ii << "," << jj;
          ++empty;
        }
        // Inside the second box only the second sample has values, so each point's time mean is
        // its second value and the cell must equal expected(true).
        if (w >= 187.5 && e <= 217.5 && s >= 22.5 && n <= 45.0) {
          EXPECT_NEAR(r.field[k], second[k], 1e-6 * std::fabs(second[k])) << c.what << ": cell " << ii << "," << jj;
          ++single;
        }
      }
    }
    // Both boxes must hold at least one whole standard cell, so the two checks above are not left
    // without a case.
    EXPECT_GT(empty, 0);
    EXPECT_GT(single, 0);
  }
}

}  // namespace
}  // namespace vantor
