// Axes by role and placement of files read by their coordinates: every accepted layout places a field
// exactly as the model stores it; every other grid is refused naming file, variable and reason.
#include "history/cf_axes.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "history/cf_placement.h"
#include "history/grid_catalogue.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using Atts = std::vector<std::pair<std::string, std::string>>;

// A variable of a test file: its dimensions (by name), values in file order
// (none written when empty) and text attributes.
struct NcVar {
  std::string name;
  // Each name must be listed in the file's NcDesc::dims, because write_nc looks it up with
  // map::at, which throws std::out_of_range for an unknown name; an empty list makes a scalar
  // variable.
  std::vector<std::string> dims;
  // Written in one call only when non-empty, so variables such as tas or a two-dimensional lat are
  // declared but their data is never written.
  std::vector<double> values;
  Atts atts;
};

// A whole test file: dimensions with their lengths, defined in this order, then the variables in
// order.
struct NcDesc {
  // The order here sets only the order of definition; each variable's own dimension order comes
  // from NcVar::dims.
  std::vector<std::pair<std::string, std::size_t>> dims;
  std::vector<NcVar> vars;
};

// Turns any netCDF status other than NC_NOERR into a std::runtime_error carrying the library's
// message, prefixed by `what`, so a broken test file stops the test rather than reaching
// read_cf_axes.
void check(int status, const std::string& what) {
  if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
}

// Defines every dimension first and records its id by name, then each variable with its text
// attributes and any values, then closes the file. Variables refer to dimensions only by name.
void write_nc(const std::string& path, const NcDesc& d) {
  test::NcBuilder f(path);
  std::map<std::string, int> dimid;
  for (const auto& [name, len] : d.dims) dimid[name] = f.dim(name, len);
  for (const NcVar& v : d.vars) {
    std::vector<int> ids;
    for (const auto& dn : v.dims) ids.push_back(dimid.at(dn));
    const int vid = f.var(v.name, NC_DOUBLE, ids);
    for (const auto& [an, av] : v.atts) f.text(vid, an, av);
    if (!v.values.empty()) f.values(vid, v.values);
  }
  // The file has to be closed before OpenNc reopens the same path for reading.
  f.close();
}

// A netCDF file held open while a test looks at it.
struct OpenNc {
  // Stays -1 until nc_open succeeds; a failed open throws from the constructor, so the destructor
  // never runs for that object.
  int ncid = -1;
  explicit OpenNc(const std::string& path) { check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path); }
  // Closes on scope exit, so each axes_of call and each pass of the property test uses its own
  // handle; the status of nc_close is ignored.
  ~OpenNc() { nc_close(ncid); }
  // A name that is not in the file throws, with the name as the message's context.
  int varid(const std::string& name) const {
    int v = -1;
    check(nc_inq_varid(ncid, name.c_str(), &v), name);
    return v;
  }
};

// n evenly spaced values first, first + step, and so on; steps(-67.5, 45, 4) gives -67.5, -22.5,
// 22.5, 67.5, the centres of four 45-degree latitude rows.
std::vector<double> steps(double first, double step, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = first + step * k;
  return v;
}

// Flattens to a lower and upper bound per centre, the layout of a (dim, 2) bounds variable in C
// order; entry 2k + 1 is the upper bound of cell k. With half 1.25 around 0 the pair is -1.25,
// 1.25.
std::vector<double> cell_bounds_of(const std::vector<double>& c, double half) {
  std::vector<double> b;
  for (double v : c) {
    b.push_back(v - half);
    b.push_back(v + half);
  }
  return b;
}

// A coordinate variable in the netCDF sense: one-dimensional over a dimension of its own name. The
// dimension itself must still be listed in NcDesc::dims.
NcVar coord(const std::string& name, std::vector<double> values, Atts atts = {}) {
  return {name, {name}, std::move(values), std::move(atts)};
}

// A global 2.5-degree file "tas"(time, lat, lon) with the given coordinates.
NcDesc plain_file(std::vector<double> lon, std::vector<double> lat) {
  NcDesc d;
  // The lengths are read from lat and lon here, before both vectors are moved into their
  // coordinate variables below.
  d.dims = {{"time", 1}, {"lat", lat.size()}, {"lon", lon.size()}};
  d.vars.push_back(coord("time", {15.5}, {{"units", "days since 2000-01-01"}}));
  d.vars.push_back(coord("lat", std::move(lat), {{"units", "degrees_north"}}));
  d.vars.push_back(coord("lon", std::move(lon), {{"units", "degrees_east"}}));
  // tas gets no values: these tests look only at its axes and attributes.
  d.vars.push_back({"tas", {"time", "lat", "lon"}, {}, {{"units", "K"}}});
  return d;
}

class CfAxesTest : public ::testing::Test {
 protected:
  // A fixture member, so gtest constructs a new TempDir for each test.
  test::TempDir dir;

  // Writes d to name.nc in the test directory, reopens it read-only and returns what read_cf_axes
  // finds for var; the handle closes when f leaves scope, after the result is built.
  CfAxes axes_of(const std::string& name, const NcDesc& d, const std::string& var = "tas") {
    const std::string path = dir.file(name + ".nc");
    write_nc(path, d);
    OpenNc f(path);
    return read_cf_axes(f.ncid, f.varid(var), path);
  }
};

// ---------------------------------------------------------------------------
// Roles of dimensions.

TEST_F(CfAxesTest, FindsRolesInAnyOrderByCoordinateAttributesOrName) {
  struct Case {
    const char* what;
    NcDesc desc;
    // Position of each role among the variable's dimensions, -1 where the role is absent, as level
    // is in the transposed file.
    std::array<int, 4> position;  // lon, lat, level, time
    // Expected a.order: the file positions of time, level, latitude and longitude in that order,
    // leaving out absent roles; for (lat, lon, time) it is {2, 0, 1}.
    std::vector<int> order;
  };
  std::vector<Case> cases;
  {  // The model's own order, found by units.
    NcDesc d;
    // Four rows and eight columns make every cell 45 degrees, so each case below is a global grid.
    d.dims = {{"time", 2}, {"lev", 3}, {"lat", 4}, {"lon", 8}};
    d.vars = {coord("time", {15, 45}, {{"units", "days since 1-1-1"}}), coord("lev", {1000, 500, 200}, {{"units", "hPa"}}),
              coord("lat", steps(-67.5, 45, 4), {{"units", "degrees_north"}}),
              coord("lon", steps(22.5, 45, 8), {{"units", "degrees_east"}}),
              {"crs", {}, {}, {{"grid_mapping_name", "latitude_longitude"}}},
              {"tas", {"time", "lev", "lat", "lon"}, {}, {{"grid_mapping", "crs"}}}};
    cases.push_back({"model order", d, {3, 2, 1, 0}, {0, 1, 2, 3}});
  }
  {  // Transposed: (lat, lon, time).
    NcDesc d;
    d.dims = {{"lat", 4}, {"lon", 8}, {"time", 2}};
    d.vars = {coord("time", {15, 45}, {{"units", "days since 1-1-1"}}),
              coord("lat", steps(-67.5, 45, 4), {{"units", "degrees_north"}}),
              coord("lon", steps(22.5, 45, 8), {{"units", "degrees_east"}}), {"tas", {"lat", "lon", "time"}, {}, {}}};
    cases.push_back({"transposed", d, {1, 0, -1, 2}, {2, 0, 1}});
  }
  {  // Names alone: no attributes at all.
    NcDesc d;
    d.dims = {{"t", 2}, {"plev", 2}, {"latitude", 4}, {"longitude", 8}};
    // Latitudes run north to south and longitudes start at -157.5; with no attributes, roles can
    // come only from the names t, plev, latitude and longitude.
    d.vars = {coord("t", {1, 2}), coord("plev", {100000, 50000}), coord("latitude", steps(67.5, -45, 4)),
              coord("longitude", steps(-157.5, 45, 8)), {"tas", {"t", "plev", "latitude", "longitude"}, {}, {}}};
    cases.push_back({"names", d, {3, 2, 1, 0}, {0, 1, 2, 3}});
  }
  {  // Axis attributes only, on names that say nothing; longitudes slower than latitudes.
    NcDesc d;
    // Longitude a sits at position 1, before latitude b at 2, so latitude varies faster here and
    // lon_fastest is false.
    d.dims = {{"step", 2}, {"a", 8}, {"b", 4}, {"c", 2}};
    d.vars = {coord("step", {1, 2}, {{"axis", "T"}}), coord("a", steps(0, 45, 8), {{"axis", "X"}}),
              coord("b", steps(-67.5, 45, 4), {{"axis", "Y"}}), coord("c", {1, 2}, {{"axis", "Z"}}),
              {"tas", {"step", "a", "b", "c"}, {}, {}}};
    cases.push_back({"axis attributes", d, {1, 2, 3, 0}, {0, 3, 2, 1}});
  }
  {  // Standard names and "positive" on a height; no coordinate variable for time, found by name.
    NcDesc d;
    // time is a dimension with no coordinate variable at all.
    d.dims = {{"time", 2}, {"alt", 3}, {"gy", 4}, {"gx", 8}};
    d.vars = {coord("alt", {10, 100, 1000}, {{"positive", "up"}, {"units", "m"}}),
              coord("gy", steps(-67.5, 45, 4), {{"standard_name", "latitude"}}),
              coord("gx", steps(0, 45, 8), {{"standard_name", "longitude"}}),
              {"tas", {"time", "alt", "gy", "gx"}, {}, {}}};
    cases.push_back({"standard names", d, {3, 2, 1, 0}, {0, 1, 2, 3}});
  }
  {  // A singleton height of 2 m is left out.
    NcDesc d;
    d.dims = {{"time", 2}, {"height", 1}, {"lat", 4}, {"lon", 8}};
    d.vars = {coord("time", {15, 45}, {{"units", "days since 1-1-1"}}),
              coord("height", {2}, {{"units", "m"}, {"standard_name", "height"}, {"positive", "up"}}),
              coord("lat", steps(-67.5, 45, 4), {{"units", "degrees_north"}}),
              coord("lon", steps(22.5, 45, 8), {{"units", "degrees_east"}}),
              {"tas", {"time", "height", "lat", "lon"}, {}, {}}};
    cases.push_back({"singleton height", d, {3, 2, -1, 0}, {0, 2, 3}});
  }
  {  // Longitude and latitude given by the "coordinates" attribute over plain dimensions.
    NcDesc d;
    // j and i have no coordinate variables; nav_lat and nav_lon are indexed by them and named in
    // the coordinates attribute of tas.
    d.dims = {{"time", 2}, {"j", 4}, {"i", 8}};
    d.vars = {coord("time", {15, 45}, {{"units", "days since 1-1-1"}}),
              {"nav_lat", {"j"}, steps(-67.5, 45, 4), {{"units", "degrees_north"}}},
              {"nav_lon", {"i"}, steps(22.5, 45, 8), {{"units", "degrees_east"}}},
              {"tas", {"time", "j", "i"}, {}, {{"coordinates", "nav_lat nav_lon"}}}};
    cases.push_back({"auxiliary coordinates", d, {2, 1, -1, 0}, {0, 1, 2}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case writes the same file name, each one overwriting the last.
    const CfAxes a = axes_of("roles", c.desc);
    ASSERT_TRUE(a.ok()) << a.fault;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(a.axis[static_cast<std::size_t>(r)].position, c.position[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(a.order, c.order);
    // In C order the last dimension varies fastest, so longitude is fastest exactly when it comes
    // after latitude; the transposed (lat, lon, time) gives true.
    EXPECT_EQ(a.lon_fastest(), c.position[0] > c.position[1]);
  }
}

TEST_F(CfAxesTest, SingletonDimensionIsDroppedWithItsValueAndReadAtIndexZero) {
  NcDesc d;
  d.dims = {{"time", 3}, {"height", 1}, {"lat", 4}, {"lon", 8}};
  d.vars = {coord("time", {15, 45, 75}, {{"units", "days since 1-1-1"}}),
            coord("height", {2}, {{"units", "m"}, {"standard_name", "height"}}),
            coord("lat", steps(-67.5, 45, 4), {{"units", "degrees_north"}}),
            coord("lon", steps(22.5, 45, 8), {{"units", "degrees_east"}}),
            {"tas", {"time", "height", "lat", "lon"}, {}, {}}};
  const CfAxes a = axes_of("height", d);
  ASSERT_TRUE(a.ok()) << a.fault;
  ASSERT_EQ(a.dropped.size(), 1u);
  EXPECT_EQ(a.dropped[0].name, "height");
  // The dropped dimension keeps its place among the file's dimensions, here second.
  EXPECT_EQ(a.dropped[0].position, 1);
  ASSERT_TRUE(a.dropped[0].value.has_value());
  EXPECT_EQ(*a.dropped[0].value, 2.0);
  EXPECT_EQ(a.dropped[0].units, "m");
  std::vector<std::size_t> start, count;
  // Level index 0, time index 2: start takes time 2 at position 0 and 0 for the dropped height and
  // both horizontal dimensions, while count reads one time, one height and the whole 4 x 8 plane.
  a.slice(0, 2, start, count);
  EXPECT_EQ(start, (std::vector<std::size_t>{2, 0, 0, 0}));
  EXPECT_EQ(count, (std::vector<std::size_t>{1, 1, 4, 8}));
}

// role_from_attributes gives the role that axis, standard_name, units and positive point to, or
// nullopt, and fills conflict with text when they point to different roles; role_from_name works
// from a name alone.
TEST(CfRoles, AttributesDecideAndMustAgree) {
  struct Case {
    const char *axis, *standard_name, *units, *positive;
    // nullopt both when nothing decides a role and when the attributes conflict.
    std::optional<AxisRole> role;
    bool conflict;
  };
  // Units alone decide most rows: bare days and degrees give no role while hours since a date
  // gives time, and units 1 count as a level once positive is down. A lower-case y still gives
  // latitude.
  const Case cases[] = {
      {"", "", "degrees_east", "", AxisRole::lon, false},
      {"", "", "degree_E", "", AxisRole::lon, false},
      {"", "", "degreesN", "", AxisRole::lat, false},
      {"", "", "hPa", "", AxisRole::level, false},
      {"", "", "mb", "", AxisRole::level, false},
      {"", "", "Pa", "down", AxisRole::level, false},
      {"", "", "1", "down", AxisRole::level, false},
      {"", "", "hours since 1850-01-01 00:00:00", "", AxisRole::time, false},
      {"", "", "days", "", std::nullopt, false},
      {"", "", "degrees", "", std::nullopt, false},
      {"", "atmosphere_hybrid_sigma_pressure_coordinate", "1", "down", AxisRole::level, false},
      {"y", "", "", "", AxisRole::lat, false},
      {"X", "", "degrees_north", "", std::nullopt, true},
      {"", "latitude", "degrees_east", "", std::nullopt, true},
      {"T", "", "Pa", "", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + "|" + c.standard_name + "|" + c.units + "|" + c.positive);
    std::string conflict;
    EXPECT_EQ(role_from_attributes(c.axis, c.standard_name, c.units, c.positive, conflict), c.role);
    // Only whether the text is empty is compared, not its wording; it is streamed so a failure
    // shows it.
    EXPECT_EQ(!conflict.empty(), c.conflict) << conflict;
  }
  // The capitalised Longitude still maps to lon, while a bare x gives no role.
  EXPECT_EQ(role_from_name("Longitude"), AxisRole::lon);
  EXPECT_EQ(role_from_name("lev"), AxisRole::level);
  EXPECT_EQ(role_from_name("t"), AxisRole::time);
  EXPECT_EQ(role_from_name("month"), AxisRole::time);  // a month-of-year axis
  EXPECT_EQ(role_from_name("x"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Refusals: file, variable and reason (and the dimension at fault) named.

TEST_F(CfAxesTest, GridsThatCannotBePlacedAreRefusedByName) {
  struct Case {
    const char* what;
    NcDesc desc;
    std::vector<std::string> said;  // texts the message holds besides file and variable
  };
  // A global 2.5-degree grid, 72 latitude centres from -88.75 to 88.75 and 144 longitudes from 0
  // to 357.5, the base most refused files start from before one thing is broken.
  const std::vector<double> glat = steps(-88.75, 2.5, 72), glon = steps(0, 2.5, 144);
  std::vector<Case> cases;
  // Five centres 10 to 50: the reported span runs from the first to the last centre, 40 degrees,
  // not over the cells' extent.
  cases.push_back({"regional longitudes", plain_file(steps(10, 10, 5), glat),
                   {"regional grid: longitudes 10 to 50 cover 40 of 360 degrees"}});
  cases.push_back({"regional latitudes", plain_file(glon, steps(-30, 2.5, 25)),
                   {"regional grid: latitudes -30 to 30 cover 60 of 180 degrees"}});
  {
    NcDesc d = plain_file(glon, glat);
    // In plain_file's order, dims[1] is lat and vars[1] its coordinate, so the length and the
    // values change together.
    d.dims[1].second = 4;
    // -30 at index 2 is the first value that breaks the rise from -60 to 0.
    d.vars[1].values = {-60, 0, -30, 60};
    cases.push_back({"non-monotonic", d, {"dimension \"lat\"", "not strictly monotonic", "-30 at index 2"}});
  }
  {
    NcDesc d;
    d.dims = {{"time", 1}, {"rlat", 10}, {"rlon", 12}};
    d.vars = {coord("time", {1}, {{"units", "days since 2000-1-1"}}),
              coord("rlat", steps(-10, 1, 10), {{"standard_name", "grid_latitude"}, {"units", "degrees"}}),
              coord("rlon", steps(-10, 1, 12), {{"standard_name", "grid_longitude"}, {"units", "degrees"}}),
              {"lat", {"rlat", "rlon"}, {}, {{"units", "degrees_north"}}},
              {"lon", {"rlat", "rlon"}, {}, {{"units", "degrees_east"}}},
              {"rotated_pole", {}, {}, {{"grid_mapping_name", "rotated_latitude_longitude"}}},
              {"tas", {"time", "rlat", "rlon"}, {}, {{"grid_mapping", "rotated_pole"}, {"coordinates", "lat lon"}}}};
    cases.push_back({"rotated pole", d, {"rotated-pole grid", "\"rotated_pole\""}});
    // vars.back() is tas; clearing its attributes drops both grid_mapping and coordinates, so the
    // rotated grid must be recognised through the rlat dimension and its grid_latitude standard
    // name.
    d.vars.back().atts = {};
    cases.push_back({"rotated pole without grid mapping", d, {"rotated-pole grid", "dimension \"rlat\""}});
  }
  {
    NcDesc d;
    d.dims = {{"time", 1}, {"y", 5}, {"x", 6}};
    d.vars = {coord("time", {1}, {{"units", "days since 2000-1-1"}}),
              {"lat", {"y", "x"}, {}, {{"units", "degrees_north"}}},
              {"lon", {"y", "x"}, {}, {{"units", "degrees_east"}}},
              {"crs", {}, {}, {{"grid_mapping_name", "lambert_conformal_conic"}}},
              {"tas", {"time", "y", "x"}, {}, {{"coordinates", "lat lon"}}}};
    cases.push_back({"curvilinear", d, {"curvilinear grid", "\"lat\"", "\"lon\""}});
    d.vars.back().atts.push_back({"grid_mapping", "crs"});
    // Adding grid_mapping to the curvilinear file changes the message to name the projection given
    // by grid_mapping_name on crs.
    cases.push_back({"projected", d, {"projected grid (lambert_conformal_conic)"}});
  }
  {
    NcDesc d;
    d.dims = {{"time", 1}, {"ncells", 20}};
    d.vars = {coord("time", {1}, {{"units", "days since 2000-1-1"}}),
              {"clat", {"ncells"}, {}, {{"units", "degrees_north"}}},
              {"clon", {"ncells"}, {}, {{"units", "degrees_east"}}},
              {"tas", {"time", "ncells"}, {}, {{"coordinates", "clat clon"}}}};
    // A single horizontal dimension ncells carries both clat and clon.
    cases.push_back({"unstructured", d, {"unstructured grid (one horizontal dimension \"ncells\")"}});
  }
  {
    NcDesc d;
    d.dims = {{"time", 3}};
    d.vars = {coord("time", {1, 2, 3}, {{"units", "days since 2000-1-1"}}),
              {"lat", {}, {52.0}, {{"units", "degrees_north"}}},
              {"lon", {}, {13.0}, {{"units", "degrees_east"}}},
              {"tas", {"time"}, {}, {{"coordinates", "lat lon"}}}};
    cases.push_back({"station", d, {"a single point"}});
  }
  // A 1 x 1 grid is refused in the same words as the station.
  cases.push_back({"one cell", plain_file({13.0}, {52.0}), {"a single point"}});
  {
    NcDesc d = plain_file(glon, glat);
    // Inserting member shifts the later dimensions, but vars.back() is still tas, whose dimension
    // list must name member itself.
    d.dims.insert(d.dims.begin() + 1, {"member", 3});
    d.vars.back().dims = {"time", "member", "lat", "lon"};
    cases.push_back({"unknown extra dimension", d, {"dimension \"member\"", "length 3", "not longitude, latitude, level or time"}});
  }
  {
    NcDesc d = plain_file(glon, glat);
    d.dims.push_back({"lon2", 144});
    d.vars.push_back(coord("lon2", glon, {{"units", "degrees_east"}}));
    // vars[3] is tas, which now runs over lon2, lat and lon, so two of its dimensions carry
    // longitude coordinates.
    d.vars[3].dims = {"lon2", "lat", "lon"};
    cases.push_back({"two longitudes", d, {"dimensions \"lon2\" and \"lon\" both are longitude"}});
  }
  {
    NcDesc d = plain_file(glon, glat);
    // axis X on the latitude coordinate contradicts its degrees_north units; the message quotes
    // both.
    d.vars[1].atts.push_back({"axis", "X"});
    cases.push_back({"disagreeing attributes", d, {"dimension \"lat\"", "disagree", "axis \"X\"", "units \"degrees_north\""}});
  }
  {
    NcDesc d = plain_file(glon, glat);
    // lat names a bounds variable that the file never defines.
    d.vars[1].atts.push_back({"bounds", "lat_bnds"});
    cases.push_back({"missing bounds", d, {"dimension \"lat\"", "bounds \"lat_bnds\" are not in the file"}});
  }
  {
    NcDesc d = plain_file(glon, glat);
    d.dims.push_back({"nb", 2});
    d.vars[1].atts.push_back({"bounds", "lat_bnds"});
    // Lower and upper bounds 1.25 either side of each centre, so in an untouched file the upper
    // bound of cell k equals the lower bound of cell k + 1.
    std::vector<double> b = cell_bounds_of(glat, 1.25);
    b[2 * 10 + 1] += 0.5;  // cell 10 ends half a degree into cell 11
    d.vars.push_back({"lat_bnds", {"lat", "nb"}, b, {}});
    cases.push_back({"overlapping bounds", d, {"latitude cells do not meet"}});
  }
  {
    NcDesc d = plain_file(glon, glat);
    d.dims[1].second = 4;
    d.vars[1].values = {-60, 0, 30, 1e20};  // an unwritten coordinate holds a fill value
    cases.push_back({"latitude beyond the pole", d, {"latitude 1e+20 is outside -90 to 90"}});
  }
  {
    // 150 steps of 2.5 degrees span 0 to 372.5, more than one turn of the circle.
    NcDesc d = plain_file(steps(0, 2.5, 150), glat);
    cases.push_back({"longitudes round more than once", d, {"go round more than once"}});
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    // Each case gets its own name refusedK, so the path in the expected message differs per case.
    const CfAxes a = axes_of("refused" + std::to_string(k), c.desc);
    std::string fault = a.fault;
    // A refusal may come from reading the axes or, when the axes read fine, from placing them
    // horizontally; either way a message must be there.
    if (a.ok()) fault = place_horizontal(a).fault;
    ASSERT_FALSE(fault.empty());
    // Every message starts with the file path and the variable name in this fixed form; rfind at 0
    // tests only that prefix.
    EXPECT_EQ(fault.rfind("*** Error: history file " + dir.file("refused" + std::to_string(k) + ".nc") +
                              ": variable \"tas\": ",
                          0),
              0u)
        << fault;
    // Each listed text must occur somewhere in the message, in any order.
    for (const std::string& s : c.said) EXPECT_NE(fault.find(s), std::string::npos) << fault << "\nlacks: " << s;
  }
}

TEST_F(CfAxesTest, FileFromTheDatelineNorthToSouthPlacesFromZeroSouthToNorth) {
  // Longitudes from -180 to 177.5 and latitudes from north to south, both 2.5-degree cells.
  const CfAxes a = axes_of("dateline", plain_file(steps(-180, 2.5, 144), steps(88.75, -2.5, 72)));
  ASSERT_TRUE(a.ok()) << a.fault;
  const CfHorizontal h = place_horizontal(a);
  ASSERT_TRUE(h.ok()) << h.fault;
  ASSERT_EQ(h.lon.size(), 144);
  ASSERT_EQ(h.lat.size(), 72);
  EXPECT_EQ(h.lon.source.front(), 72);   // longitude 0
  EXPECT_EQ(h.lon.source.back(), 71);    // longitude -2.5, placed as 357.5
  EXPECT_EQ(h.lat.source.front(), 71);   // latitude -88.75
  EXPECT_EQ(h.lat.source.back(), 0);
  // Edges lie midway between placed centres, so the column centred on 0 starts at -1.25 and the
  // last ends at 358.75, one full turn later.
  EXPECT_DOUBLE_EQ(h.lon.edges.front(), -1.25);
  EXPECT_DOUBLE_EQ(h.lon.edges.back(), 358.75);
  // Half a cell beyond -88.75 and 88.75, the latitude edges land exactly on the poles.
  EXPECT_DOUBLE_EQ(h.lat.edges.front(), -90.0);
  EXPECT_DOUBLE_EQ(h.lat.edges.back(), 90.0);
  // A grid that places cleanly is still not the catalogue's own geometry, which the tests below
  // tie to grid_longitudes and grid_latitudes.
  EXPECT_FALSE(catalogue_geometry(a));
}

TEST_F(CfAxesTest, RequireThrowsTheFaultAsOneFatalLine) {
  // A single point is refused while reading the axes, so a.fault is already set before require.
  const CfAxes a = axes_of("single", plain_file({13.0}, {52.0}));
  try {
    // require throws a Fatal of two lines, an empty one and then the fault verbatim; on an
    // accepted grid it throws nothing.
    a.require();
    FAIL() << "no throw";
  } catch (const Fatal& f) {
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0], "");
    EXPECT_EQ(f.lines[1], a.fault);
  }
  EXPECT_NO_THROW(axes_of("fine", plain_file(steps(0, 2.5, 144), steps(-88.75, 2.5, 72))).require());
}

// ---------------------------------------------------------------------------
// Placement of coordinate arrays.

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want) {
  // An ASSERT inside a void helper returns from the helper only, not from the test; sizes must
  // match before elements are compared.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << "at " << k;
}

TEST(CfPlacement, LongitudesRollToStartAtZeroAndEdgeMidway) {
  struct Case {
    const char* what;
    std::vector<double> lon, bounds;
    std::vector<int> source;   // empty: identity over `placed` columns
    // Number of placed columns; a trailing cyclic duplicate of the first centre is dropped, so 145
    // centres place 144.
    std::size_t placed;
    // The first edge; each later edge lies 2.5 degrees further east.
    double first_edge;
  };
  std::vector<int> from72(144);
  // Placed column i reads source column (i + 72) % 144, so a file starting at -180 is rolled to
  // begin at longitude 0, its index 72.
  for (int i = 0; i < 144; ++i) from72[static_cast<std::size_t>(i)] = (i + 72) % 144;
  std::vector<int> reversed(144);
  // A file descending from 357.5 is read back to front.
  for (int i = 0; i < 144; ++i) reversed[static_cast<std::size_t>(i)] = 143 - i;
  // Centres from 1.25 put the first edge at exactly 0 rather than -1.25.
  const std::vector<Case> cases = {
      {"-180 to 177.5", steps(-180, 2.5, 144), {}, from72, 144, -1.25},
      {"0 to 360 with the cyclic duplicate", steps(0, 2.5, 145), {}, {}, 144, -1.25},
      {"-180 to 180 with the cyclic duplicate", steps(-180, 2.5, 145), {}, from72, 144, -1.25},
      {"descending", steps(357.5, -2.5, 144), {}, reversed, 144, -1.25},
      {"cells from 0", steps(1.25, 2.5, 144), {}, {}, 144, 0.0},
      {"bounds", steps(-180, 2.5, 144), cell_bounds_of(steps(-180, 2.5, 144), 1.25), from72, 144, -1.25},
      {"bounds with the cyclic duplicate", steps(0, 2.5, 145), cell_bounds_of(steps(0, 2.5, 145), 1.25), {}, 144, -1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AxisPlacement p = place_longitudes(c.lon, c.bounds);
    ASSERT_TRUE(p.ok()) << p.fault;
    ASSERT_EQ(p.source.size(), c.placed);
    std::vector<int> want = c.source;
    if (want.empty()) {
      for (std::size_t i = 0; i < c.placed; ++i) want.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(p.source, want);
    std::vector<double> edges;
    // One more edge than cells, each 2.5 degrees on from the last.
    for (std::size_t i = 0; i <= c.placed; ++i) edges.push_back(c.first_edge + 2.5 * static_cast<double>(i));
    expect_near_all(p.edges, edges);
    for (std::size_t i = 0; i < c.placed; ++i) {
      // Every placed centre lies in [0, 360), whatever range the file used.
      EXPECT_GE(p.centres[i], 0.0);
      EXPECT_LT(p.centres[i], 360.0);
    }
  }
}

TEST(CfPlacement, IrregularLongitudesEdgeMidwayAcrossZero) {
  // Uneven spacing: after rolling -100 to 260 and -10 to 350, edges are midpoints of neighbours,
  // 10 and 100 meeting at 55, and the wrap between 350 and 370 falls on 0 and 360.
  const AxisPlacement p = place_longitudes(std::vector<double>{-100, -10, 10, 100, 190});
  ASSERT_TRUE(p.ok()) << p.fault;
  EXPECT_EQ(p.source, (std::vector<int>{2, 3, 4, 0, 1}));
  expect_near_all(p.centres, {10, 100, 190, 260, 350});
  expect_near_all(p.edges, {0, 55, 145, 225, 305, 360});
}

TEST(CfPlacement, LatitudesTurnSouthToNorthWithEdgesClippedAtThePoles) {
  {  // North to south, centres between the poles: outer edges half a cell out.
    const AxisPlacement p = place_latitudes(steps(88.75, -2.5, 72));
    ASSERT_TRUE(p.ok()) << p.fault;
    // Placed row j reads file row 71 - j, since the file runs north to south.
    for (int j = 0; j < 72; ++j) EXPECT_EQ(p.source[static_cast<std::size_t>(j)], 71 - j);
    expect_near_all(p.edges, steps(-90, 2.5, 73));
  }
  {  // Centres on the poles: the outer edges are clipped there.
    const AxisPlacement p = place_latitudes(steps(-90, 2.5, 73));
    ASSERT_TRUE(p.ok()) << p.fault;
    // Midpoints would put the outer edges at -91.25 and 91.25; they are clipped to the poles
    // instead.
    std::vector<double> want = steps(-91.25, 2.5, 74);
    want.front() = -90;
    want.back() = 90;
    expect_near_all(p.edges, want);
  }
  for (int m : {48, 64}) {  // Gaussian latitudes: the outer rows reach the poles, the others meet midway.
    SCOPED_TRACE(m);
    std::vector<double> phi(static_cast<std::size_t>(m)), w(phi.size());
    // grid_latitudes fills radians and weights; the centres are turned to degrees before placing.
    grid_latitudes(m, phi.data(), w.data());
    std::vector<double> lat;
    for (double v : phi) lat.push_back(v * 180.0 / 3.14159265358979323846);
    ASSERT_GT(lat[0] - 0.5 * (lat[1] - lat[0]), -90.0);  // half a row out stops short of the pole
    const AxisPlacement p = place_latitudes(lat);
    ASSERT_TRUE(p.ok()) << p.fault;
    // Since half a row out stops short of the poles, landing exactly on them shows the outer edges
    // are set to the poles.
    EXPECT_EQ(p.edges.front(), -90.0);
    EXPECT_EQ(p.edges.back(), 90.0);
    for (int j = 1; j < m; ++j) {
      // Inner edges are midpoints of neighbouring rows.
      EXPECT_NEAR(p.edges[static_cast<std::size_t>(j)], 0.5 * (lat[j - 1] + lat[j]), 1e-12);
    }
  }
  {  // Bounds as given, in north-to-south order, upper bound first.
    const std::vector<double> lat = {60, 0, -60};
    // Bounds come as a pair per file row, upper first here because the rows run north to south;
    // placement turns rows and cells round together, so source reads {2, 1, 0}.
    const AxisPlacement p = place_latitudes(lat, std::vector<double>{90, 30, 30, -30, -30, -90});
    ASSERT_TRUE(p.ok()) << p.fault;
    EXPECT_EQ(p.source, (std::vector<int>{2, 1, 0}));
    expect_near_all(p.edges, {-90, -30, 30, 90});
  }
  {  // Bounds that leave out the poles' caps.
    const AxisPlacement p =
        place_latitudes(std::vector<double>{-20, 0, 20}, std::vector<double>{-30, -10, -10, 10, 10, 30});
    // With bounds, the span in the message is the cells' extent, -30 to 30, not the centres' -20
    // to 20.
    EXPECT_EQ(p.fault, "regional grid: latitudes -30 to 30 cover 60 of 180 degrees");
  }
  {  // Bounds beyond the pole.
    // A lower bound of -95 lies beyond the south pole.
    const AxisPlacement p = place_latitudes(std::vector<double>{-45, 45}, std::vector<double>{-95, 0, 0, 90});
    EXPECT_NE(p.fault.find("beyond the poles"), std::string::npos) << p.fault;
  }
}

TEST(CfPlacement, LongitudeBoundsMustHoldTheirCentreAndCloseTheCircle) {
  const std::vector<double> lon = steps(0, 90, 4);
  // Four 90-degree cells from -45 to 315 close the circle.
  EXPECT_TRUE(place_longitudes(lon, std::vector<double>{-45, 45, 45, 135, 135, 225, 225, 315}).ok());
  // An upper bound of 300 leaves 15 degrees uncovered, reported as a span from -45 to 300.
  EXPECT_NE(place_longitudes(lon, std::vector<double>{-45, 45, 45, 135, 135, 225, 225, 300}).fault.find(
                "regional grid: longitudes -45 to 300 cover 345 of 360 degrees"),
            std::string::npos);
  // The first cell, 10 to 45, does not contain its centre 0.
  EXPECT_NE(place_longitudes(lon, std::vector<double>{10, 45, 45, 135, 135, 225, 225, 370}).fault.find(
                "do not hold its centre 0"),
            std::string::npos);
  // The second cell starts at 50, not at 45 where the first one ends.
  EXPECT_NE(place_longitudes(lon, std::vector<double>{-45, 45, 50, 135, 135, 225, 225, 315}).fault.find(
                "longitude cells do not meet"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// The catalogue's own geometry.

TEST(CfPlacement, CatalogueGridIsTheModelsOwnWithin1e4Degrees) {
  // Sizes from 48 x 40 to 720 x 360, each built with the model's own longitude and latitude
  // generators.
  for (auto [n, m] : {std::pair{96, 48}, std::pair{48, 40}, std::pair{128, 64}, std::pair{144, 73}, std::pair{720, 360}}) {
    SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(m));
    // b takes n + 1 values and w the latitude weights; only lam and phi are used here.
    std::vector<double> lam(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(n) + 1),
        phi(static_cast<std::size_t>(m)), w(static_cast<std::size_t>(m));
    grid_longitudes(n, false, lam.data(), b.data());
    grid_latitudes(m, phi.data(), w.data());
    std::vector<double> lon, lat;
    for (double v : lam) lon.push_back(static_cast<float>(v * 180.0 / 3.14159265358979323846));  // as stored in single precision
    for (double v : phi) lat.push_back(static_cast<float>(v * 180.0 / 3.14159265358979323846));
    EXPECT_TRUE(on_catalogue_grid(lon, lat));
    std::vector<double> near = lat, off = lat, centred = lon, flipped(lat.rbegin(), lat.rend());
    // A shift of 5e-5 degrees stays within the 1e-4 tolerance; 2e-4 does not.
    near[3] += 5e-5;
    off[3] += 2e-4;
    for (double& v : centred) v -= 180.0 / n;  // first column centred on longitude 0
    EXPECT_TRUE(on_catalogue_grid(lon, near));
    EXPECT_FALSE(on_catalogue_grid(lon, off));
    EXPECT_FALSE(on_catalogue_grid(centred, lat));
    // The same latitudes from north to south are refused: order counts, not only the set of
    // values.
    EXPECT_FALSE(on_catalogue_grid(lon, flipped));
    // One column short is refused.
    EXPECT_FALSE(on_catalogue_grid(std::vector<double>(lon.begin(), lon.end() - 1), lat));
  }
}

TEST_F(CfAxesTest, CatalogueGeometryWithoutCoordinatesOrWithTheCataloguesOwn) {
  NcDesc bare;  // the model's own form: dimensions only
  bare.dims = {{"time", 1}, {"lat", 48}, {"lon", 96}};
  bare.vars = {{"tas", {"time", "lat", "lon"}, {}, {}}};
  const CfAxes a = axes_of("bare", bare);
  ASSERT_TRUE(a.ok()) << a.fault;
  // Dimensions of 48 and 96 with no coordinate variables count as the catalogue geometry, even
  // though there is nothing to place them by.
  EXPECT_TRUE(catalogue_geometry(a));
  EXPECT_FALSE(place_horizontal(a).ok());  // nothing to place by

  std::vector<double> lam(96), b(97), phi(48), w(48);
  grid_longitudes(96, false, lam.data(), b.data());
  grid_latitudes(48, phi.data(), w.data());
  // The generators give radians; the file stores degrees in double precision.
  for (double& v : lam) v *= 180.0 / 3.14159265358979323846;
  for (double& v : phi) v *= 180.0 / 3.14159265358979323846;
  EXPECT_TRUE(catalogue_geometry(axes_of("own", plain_file(lam, phi))));
  EXPECT_FALSE(catalogue_geometry(axes_of("flipped", plain_file(lam, std::vector<double>(phi.rbegin(), phi.rend())))));
}

// ---------------------------------------------------------------------------
// The property: a field stored in any accepted layout, read and placed,
// equals the same field in the model's order, exactly.

constexpr int kNlon = 8, kNlat = 4, kNlev = 2, kNtim = 2;

// The field in the model's order: column i east from longitude 0 (centres
// 22.5 + 45 i), row j south to north (centres -67.5 + 45 j), level k, sample t.
double model_value(int i, int j, int k, int t) { return 1000.0 * t + 100.0 * k + 10.0 * j + i + 0.25; }

// One way of storing the same field; the property test below runs every combination of these
// choices.
struct Variant {
  std::string lon_kind;    // east, west, descending, cyclic
  bool north_first;
  // tsz_xy puts a singleton height between time and level and longitude before latitude, so
  // latitude varies fastest.
  std::string order;       // tzyx, yxzt, tsz_xy (a singleton between, longitudes slower)
  std::string names;       // plain, long, axis
  // Whether lon and lat get bounds variables, each cell 22.5 degrees either side of its centre.
  bool bounds;
  // A trace label such as east/S-N/tzyx/plain, with /bounds appended when bounds are written.
  std::string label() const {
    return lon_kind + (north_first ? "/N-S/" : "/S-N/") + order + "/" + names + (bounds ? "/bounds" : "");
  }
};

NcDesc variant_file(const Variant& v) {
  std::vector<double> lon;
  // east runs 22.5 to 337.5; west runs -157.5 to 157.5; descending runs -22.5 down to -337.5;
  // cyclic adds a ninth centre, 382.5, repeating the first.
  if (v.lon_kind == "east") lon = steps(22.5, 45, kNlon);
  if (v.lon_kind == "west") lon = steps(-157.5, 45, kNlon);
  if (v.lon_kind == "descending") lon = steps(337.5 - 360.0, -45, kNlon);
  if (v.lon_kind == "cyclic") lon = steps(22.5, 45, kNlon + 1);
  std::vector<double> lat = v.north_first ? steps(67.5, -45, kNlat) : steps(-67.5, 45, kNlat);
  // Two levels and two samples, matching kNlev and kNtim.
  const std::vector<double> lev = {850, 500}, tim = {15.5, 45};

  std::string x = "lon", y = "lat", z = "lev", t = "time";
  Atts xa = {{"units", "degrees_east"}}, ya = {{"units", "degrees_north"}}, za = {{"units", "hPa"}},
       ta = {{"units", "days since 2001-01-01"}};
  // Recognisable names with no attributes at all, so roles must come from the names.
  if (v.names == "long") {
    x = "longitude", y = "latitude", z = "plev", t = "t";
    // The chained assignment empties all four attribute lists.
    xa = ya = za = ta = {};
  } else if (v.names == "axis") {
    x = "i", y = "j", z = "k", t = "step";
    xa = {{"axis", "X"}}, ya = {{"axis", "Y"}}, za = {{"axis", "Z"}}, ta = {{"axis", "T"}};
  }
  NcDesc d;
  std::vector<std::string> dims;
  if (v.order == "tzyx") dims = {t, z, y, x};
  if (v.order == "yxzt") dims = {y, x, z, t};
  if (v.order == "tsz_xy") dims = {t, "height", z, x, y};
  // Length of every dimension name the variant uses, height being 1.
  const std::map<std::string, std::size_t> len = {{x, lon.size()}, {y, lat.size()}, {z, lev.size()},
                                                  {t, tim.size()}, {"height", 1}};
  for (const auto& n : dims) d.dims.push_back({n, len.at(n)});
  d.vars.push_back(coord(x, lon, xa));
  d.vars.push_back(coord(y, lat, ya));
  d.vars.push_back(coord(z, lev, za));
  d.vars.push_back(coord(t, tim, ta));
  // height gets its 2 m coordinate only in the order that uses it as a dimension.
  if (v.order == "tsz_xy") d.vars.push_back(coord("height", {2.0}, {{"units", "m"}, {"standard_name", "height"}}));
  if (v.bounds) {
    d.dims.push_back({"nv", 2});
    // vars[0] and vars[1] are the x and y coordinates pushed first; half-widths of 22.5 make
    // 45-degree cells with edges on multiples of 45.
    d.vars[0].atts.push_back({"bounds", x + "_bnds"});
    d.vars[1].atts.push_back({"bounds", y + "_bnds"});
    d.vars.push_back({x + "_bnds", {x, "nv"}, cell_bounds_of(lon, 22.5), {}});
    d.vars.push_back({y + "_bnds", {y, "nv"}, cell_bounds_of(lat, 22.5), {}});
  }

  // Every stored value is the model's value at the place its coordinates name.
  NcVar var{"tas", dims, {}, {}};
  std::size_t total = 1;
  // The product of the dimension lengths, e.g. 2 * 2 * 4 * 8 = 128 for tzyx.
  for (const auto& n : dims) total *= len.at(n);
  // Walks the values in file (C) order, splitting flat into one index per dimension with the last
  // dimension fastest.
  for (std::size_t flat = 0; flat < total; ++flat) {
    std::map<std::string, std::size_t> at;
    std::size_t rest = flat;
    // For tzyx, flat 37 gives x 37 % 8 = 5, then y 4 % 4 = 0, then level 1 % 2 = 1 and time 0.
    for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
      at[*it] = rest % len.at(*it);
      rest /= len.at(*it);
    }
    // Brings any longitude into [0, 360): -157.5 becomes 202.5 and 382.5 becomes 22.5.
    const double east = lon[at[x]] - 360.0 * std::floor(lon[at[x]] / 360.0);
    // Model column from the eastward longitude: 202.5 gives (202.5 - 22.5) / 45 = 4.
    const int i = static_cast<int>(std::lround((east - 22.5) / 45.0)) % kNlon;
    // Model row from latitude, -67.5 giving 0 and 67.5 giving 3, whichever end the file starts
    // from.
    const int j = static_cast<int>(std::lround((lat[at[y]] + 67.5) / 45.0));
    // Level and time indices go in unchanged, so every file keeps the model's level and time
    // order.
    var.values.push_back(model_value(i, j, static_cast<int>(at[z]), static_cast<int>(at[t])));
  }
  d.vars.push_back(var);
  return d;
}

TEST_F(CfAxesTest, EveryAcceptedLayoutPlacesTheModelsFieldExactly) {
  int files = 0;
  // 4 * 2 * 3 * 3 * 2 = 144 layouts in all.
  for (const char* lon_kind : {"east", "west", "descending", "cyclic"}) {
    for (bool north_first : {false, true}) {
      for (const char* order : {"tzyx", "yxzt", "tsz_xy"}) {
        for (const char* names : {"plain", "long", "axis"}) {
          for (bool bounds : {false, true}) {
            const Variant v{lon_kind, north_first, order, names, bounds};
            SCOPED_TRACE(v.label());
            // Every variant overwrites variant.nc; f closes at the end of each pass, before the
            // next write.
            const std::string path = dir.file("variant.nc");
            write_nc(path, variant_file(v));
            OpenNc f(path);
            const int vid = f.varid("tas");
            const CfAxes a = read_cf_axes(f.ncid, vid, path);
            ASSERT_TRUE(a.ok()) << a.fault;
            const CfHorizontal h = place_horizontal(a);
            ASSERT_TRUE(h.ok()) << h.fault;
            ASSERT_EQ(h.lon.size(), kNlon);
            ASSERT_EQ(h.lat.size(), kNlat);
            // Whatever the layout, the placed edges are the model's 0 to 360 and -90 to 90 in
            // 45-degree steps.
            expect_near_all(h.lon.edges, steps(0, 45, kNlon + 1));
            expect_near_all(h.lat.edges, steps(-90, 45, kNlat + 1));
            // The file's longitude length, 9 for cyclic, sizes the raw buffer, while out holds the
            // 8 x 4 model plane.
            const int file_nlon = static_cast<int>(a[AxisRole::lon].size);
            std::vector<double> raw(static_cast<std::size_t>(file_nlon * kNlat)), out(kNlon * kNlat);
            std::vector<std::size_t> start, count;
            for (int t = 0; t < kNtim; ++t) {
              for (int k = 0; k < kNlev; ++k) {
                // start and count pick level k and sample t and span the whole horizontal plane,
                // the height included with index 0 where present.
                a.slice(static_cast<std::size_t>(k), static_cast<std::size_t>(t), start, count);
                check(nc_get_vara_double(f.ncid, vid, start.data(), count.data(), raw.data()), "slice");
                // place_slice reorders raw, given its longitude count and whether longitude varies
                // fastest, through both placements into out at column i + kNlon * j.
                place_slice(raw.data(), file_nlon, kNlat, a.lon_fastest(), h.lon, h.lat, out.data());
                for (int j = 0; j < kNlat; ++j) {
                  for (int i = 0; i < kNlon; ++i) {
                    // Each index combination gives a distinct value, so exact comparison fails on
                    // any value taken from the wrong cell.
                    ASSERT_EQ(out[static_cast<std::size_t>(i + kNlon * j)], model_value(i, j, k, t))
                        << "i " << i << " j " << j << " k " << k << " t " << t;
                  }
                }
              }
            }
            ++files;
          }
        }
      }
    }
  }
  // Counting passes shows that no combination was skipped.
  EXPECT_EQ(files, 4 * 2 * 3 * 3 * 2);
}

}  // namespace
}  // namespace vantor
