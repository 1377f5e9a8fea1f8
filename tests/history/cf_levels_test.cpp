// Levels of files read by their coordinates: each kind of vertical coordinate
// gives the title values it promises, always whole numbers a title prints;
// faulty formula terms are refused naming file, variable and term; a read
// takes the level asked for and refuses one the file does not have.
#include "history/cf_levels.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "history/cf_axes.h"
#include "history/cf_field_reader.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using Atts = std::vector<std::pair<std::string, std::string>>;

// A variable of a test file: its dimensions (by name), values in file order
// (none written when empty) and text attributes.
struct NcVar {
  // Name under which the variable is defined; level_file also uses it as the dimension name for a
  // level coordinate.
  std::string name;
  // Each name must be one of the NcDesc's dims, or write_nc's dimid.at throws std::out_of_range.
  std::vector<std::string> dims;
  std::vector<double> values;
  Atts atts;
};

// A whole test file: its dimensions with their lengths, then its variables, defined in vector
// order.
struct NcDesc {
  // Lengths are std::size_t, so a name with no length cannot be written.
  std::vector<std::pair<std::string, std::size_t>> dims;
  std::vector<NcVar> vars;
};

// Turns a netCDF status into an exception carrying `what` and the library's message, so a failed
// open or lookup stops the test at that step.
void check(int status, const std::string& what) {
  if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
}

// Defines all dimensions first, because each variable looks up its dimension ids by name in dimid.
void write_nc(const std::string& path, const NcDesc& d) {
  test::NcBuilder f(path);
  std::map<std::string, int> dimid;
  // Maps each dimension name to the id NcBuilder returns for it; a repeated name keeps the last
  // id.
  for (const auto& [name, len] : d.dims) dimid[name] = f.dim(name, len);
  for (const NcVar& v : d.vars) {
    std::vector<int> ids;
    for (const auto& dn : v.dims) ids.push_back(dimid.at(dn));
    const int vid = f.var(v.name, NC_DOUBLE, ids);
    // Attributes are written before values, and every variable is NC_DOUBLE whatever its values
    // are.
    for (const auto& [an, av] : v.atts) f.text(vid, an, av);
    // A variable with no values, such as T in level_file, is defined but left unwritten; the level
    // tests read only its shape and attributes.
    if (!v.values.empty()) f.values(vid, v.values);
  }
  // The file is closed before any test opens it with OpenNc.
  f.close();
}

// A netCDF file held open while a test looks at it.
struct OpenNc {
  // -1 until nc_open succeeds; if the open fails, check throws from the constructor, so the
  // destructor never runs.
  int ncid = -1;
  explicit OpenNc(const std::string& path) { check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path); }
  ~OpenNc() { nc_close(ncid); }
  // Copying is deleted so the id is closed exactly once, by the one owner.
  OpenNc(const OpenNc&) = delete;
  OpenNc& operator=(const OpenNc&) = delete;
};

// Gives n evenly spaced values; for example, steps(0.0, 90.0, 4) gives 0, 90, 180, 270.
std::vector<double> steps(double first, double step, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = first + step * k;
  return v;
}

// A small file with a variable T(lev, lat, lon) over a level dimension named
// `dim` of `values.size()` levels (at least `n` when `values` is empty):
// the level coordinate (written when `values` is not empty) has `atts`, and
// `extra` variables follow (coefficients named by formula_terms).
NcDesc level_file(const std::string& dim, std::vector<double> values, Atts atts, std::vector<NcVar> extra = {},
                  std::size_t n = 3) {
  NcDesc d;
  // With no values, the level dimension still gets n levels; level_file("lev", {}, {}, {}, 3)
  // gives three levels and no coordinate variable.
  const std::size_t nlev = values.empty() ? n : values.size();
  // "other" has 4 entries so fault cases can build a term of the wrong length, or one with two
  // dimensions, against the 3 levels.
  d.dims = {{dim, nlev}, {"lat", 3}, {"lon", 4}, {"other", 4}};
  d.vars.push_back({"lon", {"lon"}, steps(0.0, 90.0, 4), {{"units", "degrees_east"}}});
  d.vars.push_back({"lat", {"lat"}, {-60.0, 0.0, 60.0}, {{"units", "degrees_north"}}});
  // The coordinate variable is written only when there are values; without it, the level axis has
  // only its dimension, the model-level-index case.
  if (!values.empty()) d.vars.push_back({dim, {dim}, std::move(values), std::move(atts)});
  // Coefficient variables come before T; `extra` is moved from, which is why it is taken by value.
  for (NcVar& v : extra) d.vars.push_back(std::move(v));
  d.vars.push_back({"T", {dim, "lat", "lon"}, {}, {{"units", "K"}}});
  return d;
}

// Attributes shared by the hybrid cases; each case adds its own formula_terms through `with`.
const Atts kHybrid = {{"standard_name", "atmosphere_hybrid_sigma_pressure_coordinate"}, {"units", "1"}};
// Takes `a` by value, so appending never changes kHybrid.
Atts with(Atts a, const std::string& name, const std::string& value) {
  a.emplace_back(name, value);
  return a;
}

// Coefficients of a three-level hybrid coordinate: 1000 x (a + b) is 200, 600, 950.
const std::vector<double> kA = {0.2, 0.1, 0.0}, kB = {0.0, 0.5, 0.95};

// One level case: the file to write, and what read_level_axis must report for it.
struct LevelCase {
  std::string name;
  NcDesc file;
  LevelKind kind;
  // Expected title value per level, in the units that units_label names.
  std::vector<double> titles;
  std::string units_label;
};

// Cases run in order through one file path. Names state the rule each case checks, for example
// 100000 Pa × 0.01 = 1000 hPa, or 0.875 sigma × 1000 = 875.
std::vector<LevelCase> level_cases() {
  return {
      {"plev in Pa", level_file("plev", {100000, 85000, 50000}, {{"units", "Pa"}}), LevelKind::pressure,
       {1000, 850, 500}, "hPa"},
      {"plev in hPa", level_file("plev", {1000, 850, 500}, {{"units", "hPa"}}), LevelKind::pressure,
       {1000, 850, 500}, "hPa"},
      {"lev in mb", level_file("lev", {925, 700, 10}, {{"units", "mb"}}), LevelKind::pressure, {925, 700, 10}, "hPa"},
      {"air_pressure in bar", level_file("p", {1.0, 0.25}, {{"standard_name", "air_pressure"}, {"units", "bar"}}),
       LevelKind::pressure, {1000, 250}, "hPa"},
      {"pressures rounded to whole hPa", level_file("plev", {1000.4, 0.5, 0.1}, {{"units", "hPa"}}),
       LevelKind::pressure, {1000, 1, 0}, "hPa"},
      // The coordinate values (1, 2, 3) differ from a + b: the terms are what count.
      {"hybrid a b p0", level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "a: hyam b: hybm p0: P0 ps: PS"),
                                   {{"hyam", {"lev"}, kA, {}}, {"hybm", {"lev"}, kB, {}}}),
       LevelKind::hybrid_pressure, {200, 600, 950}, "1000 x (a + b)"},
      {"hybrid a b, terms without blanks",
       level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "a:hyam b:hybm p0:P0 ps:PS"),
                  {{"hyam", {"lev"}, kA, {}}, {"hybm", {"lev"}, kB, {}}}),
       LevelKind::hybrid_pressure, {200, 600, 950}, "1000 x (a + b)"},
      {"hybrid ap b, ap in Pa", level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "ap: ap b: b ps: ps"),
                                           {{"ap", {"lev"}, {20000, 10000, 0}, {{"units", "Pa"}}},
                                            {"b", {"lev"}, kB, {}}}),
       LevelKind::hybrid_pressure, {200, 600, 950}, "1000 x (a + b)"},
      {"hybrid ap b, ap in hPa", level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "ap: ap b: b ps: ps"),
                                            {{"ap", {"lev"}, {200, 100, 0}, {{"units", "hPa"}}},
                                             {"b", {"lev"}, kB, {}}}),
       LevelKind::hybrid_pressure, {200, 600, 950}, "1000 x (a + b)"},
      {"hybrid ap b, ap without units", level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "ap: ap b: b"),
                                                   {{"ap", {"lev"}, {20000, 10000, 0}, {}}, {"b", {"lev"}, kB, {}}}),
       LevelKind::hybrid_pressure, {200, 600, 950}, "1000 x (a + b)"},
      {"hybrid without terms, values a + b", level_file("lev", {0.2, 0.6, 0.95}, kHybrid),
       LevelKind::hybrid_pressure, {200, 600, 950}, "1000 x (a + b)"},
      {"hybrid without terms, in hPa",
       level_file("lev", {200, 600, 950}, {{"standard_name", "atmosphere_hybrid_sigma_pressure_coordinate"},
                                           {"units", "hPa"}}),
       LevelKind::pressure, {200, 600, 950}, "hPa"},
      {"sigma by its term",
       level_file("lev", {0.1, 0.5, 0.995},
                  {{"standard_name", "atmosphere_sigma_coordinate"}, {"formula_terms", "sigma: lev ps: PS ptop: PTOP"}}),
       LevelKind::sigma, {100, 500, 995}, "1000 x sigma"},
      {"sigma without terms", level_file("lev", {0.1, 0.5, 0.995}, {{"standard_name", "atmosphere_sigma_coordinate"}}),
       LevelKind::sigma, {100, 500, 995}, "1000 x sigma"},
      {"lev in level units within 0..1", level_file("lev", {0.1, 0.5, 0.875}, {{"units", "level"}}), LevelKind::sigma,
       {100, 500, 875}, "1000 x sigma"},
      {"lev without units within 0..1", level_file("lev", {0.1, 0.5, 0.875}, {}), LevelKind::sigma, {100, 500, 875},
       "1000 x sigma"},
      {"height in m", level_file("height", {2, 10, 100}, {{"standard_name", "height"}, {"units", "m"}}),
       LevelKind::height, {2, 10, 100}, "m"},
      {"height in km", level_file("z", {0.5, 2, 8}, {{"axis", "Z"}, {"units", "km"}}), LevelKind::height,
       {500, 2000, 8000}, "m"},
      {"heights above 9999 m in km", level_file("alt", {1000, 5000, 12000}, {{"standard_name", "altitude"}, {"units", "m"}}),
       LevelKind::height, {1, 5, 12}, "km"},
      {"model level index without coordinate", level_file("lev", {}, {}, {}, 3), LevelKind::model_level, {1, 2, 3},
       "level index"},
      {"model level numbers", level_file("lev", {1, 2, 3}, {{"units", "level"}}), LevelKind::model_level, {1, 2, 3},
       "level"},
      {"model levels 0 and 1 are numbers, not fractions", level_file("lev", {0, 1}, {{"units", "level"}}),
       LevelKind::model_level, {0, 1}, "level"},
      {"model levels too large for a title: index",
       level_file("lev", {1e5, 2e5, 3e5}, {{"standard_name", "model_level_number"}}), LevelKind::model_level, {1, 2, 3},
       "level index"},
  };
}

// For each case, writes the file, finds T's level axis and compares kind, titles and units label.
// It then checks that every title is a whole number within kLevelTitleMin..kLevelTitleMax.
TEST(CfLevels, EachKindGivesItsTitleValues) {
  const test::TempDir dir;
  for (const LevelCase& c : level_cases()) {
    SCOPED_TRACE(c.name);
    // Every case reuses the same path; OpenNc is scoped to the loop body, so each file is closed
    // before the next case writes it.
    const std::string path = dir.file("levels.nc");
    write_nc(path, c.file);
    const OpenNc nc(path);
    int vid = -1;
    check(nc_inq_varid(nc.ncid, "T", &vid), "T");
    // Axis detection must succeed first: a level fault should come from read_level_axis, not from
    // finding the axes.
    const CfAxes axes = read_cf_axes(nc.ncid, vid, path);
    ASSERT_TRUE(axes.ok()) << axes.fault;
    ASSERT_TRUE(axes.has(AxisRole::level));
    // Passes "T" as the variable name so that any fault message can name it.
    const LevelAxis l = read_level_axis(nc.ncid, axes[AxisRole::level], path, "T");
    ASSERT_TRUE(l.ok()) << l.fault;
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.title_values, c.titles);
    EXPECT_EQ(l.units_label, c.units_label);
    // What a title prints: one whole number per level, within its field.
    ASSERT_EQ(l.title_values.size(), axes[AxisRole::level].size);
    for (double v : l.title_values) {
      EXPECT_EQ(v, std::round(v));
      EXPECT_GE(v, kLevelTitleMin);
      EXPECT_LE(v, kLevelTitleMax);
    }
  }
}

// A default CfAxis stands for a field without a level axis; the id -1 names no open file, so kind
// none and an empty title list must come from the axis alone.
TEST(CfLevels, NoLevelAxisIsKindNone) {
  const LevelAxis l = read_level_axis(-1, CfAxis{}, "f.nc", "T");
  EXPECT_TRUE(l.ok());
  EXPECT_EQ(l.kind, LevelKind::none);
  EXPECT_TRUE(l.title_values.empty());
}

// A file that read_level_axis must refuse, with the words its fault must contain.
struct FaultCase {
  std::string name;
  NcDesc file;
  std::vector<std::string> said;  // besides the file, variable and dimension
};

// Each case breaks one thing: a missing term, a wrong length (4 values against 3 levels), two
// dimensions (lev × other), non-pressure ap units, an `a` far outside 0..1, or an unusable unit.
std::vector<FaultCase> fault_cases() {
  return {
      {"a term names a variable not in the file",
       level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "a: hyam b: nothere p0: P0 ps: PS"),
                  {{"hyam", {"lev"}, kA, {}}}),
       {"\"b\"", "\"nothere\"", "not in the file"}},
      {"a term of the wrong length",
       level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "a: hyam b: hybm p0: P0 ps: PS"),
                  {{"hyam", {"lev"}, kA, {}}, {"hybm", {"other"}, {0, 0.3, 0.6, 0.9}, {}}}),
       {"\"b\"", "\"hybm\"", "4 values", "3 levels"}},
      {"a term of two dimensions",
       level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "ap: ap b: b"),
                  {{"ap", {"lev", "other"}, std::vector<double>(12, 0.0), {}}, {"b", {"lev"}, kB, {}}}),
       {"\"ap\"", "2 dimensions"}},
      {"a sigma term not in the file",
       level_file("lev", {0.1, 0.5, 0.995},
                  {{"standard_name", "atmosphere_sigma_coordinate"}, {"formula_terms", "sigma: s ps: PS ptop: PTOP"}}),
       {"\"sigma\"", "\"s\"", "not in the file"}},
      {"ap in units that are no pressure",
       level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "ap: ap b: b"),
                  {{"ap", {"lev"}, {200, 100, 0}, {{"units", "K"}}}, {"b", {"lev"}, kB, {}}}),
       {"\"ap\"", "\"K\"", "not a pressure"}},
      // ap written as a: 1000 x (a + b) would be some 2e7, no hybrid coordinate.
      {"a that is no fraction",
       level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "a: hyam b: hybm"),
                  {{"hyam", {"lev"}, {20000, 10000, 0}, {}}, {"hybm", {"lev"}, kB, {}}}),
       {"level 1", "1000 x (a + b)"}},
      {"air_pressure in no pressure unit", level_file("p", {1000, 500}, {{"standard_name", "air_pressure"}}),
       {"\"air_pressure\"", "not a pressure unit"}},
      {"height in no length unit", level_file("z", {2, 10}, {{"standard_name", "height"}, {"units", "K"}}),
       {"\"height\"", "\"K\"", "not a length"}},
  };
}

// Axes must still be found; only the level read fails, and it leaves no title values.
TEST(CfLevels, FaultsNameFileVariableAndTerm) {
  const test::TempDir dir;
  for (const FaultCase& c : fault_cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("faulty_levels.nc");
    write_nc(path, c.file);
    const OpenNc nc(path);
    int vid = -1;
    check(nc_inq_varid(nc.ncid, "T", &vid), "T");
    const CfAxes axes = read_cf_axes(nc.ncid, vid, path);
    ASSERT_TRUE(axes.ok()) << axes.fault;
    const LevelAxis l = read_level_axis(nc.ncid, axes[AxisRole::level], path, "T");
    ASSERT_FALSE(l.ok());
    EXPECT_TRUE(l.title_values.empty());
    // The fault must contain the path, the quoted variable, the quoted level dimension and each of
    // the case's phrases.
    EXPECT_NE(l.fault.find(path), std::string::npos) << l.fault;
    EXPECT_NE(l.fault.find("variable \"T\""), std::string::npos) << l.fault;
    // The dimension name comes from the axis actually found, so the check holds for "lev", "p" and
    // "z" alike.
    EXPECT_NE(l.fault.find("dimension \"" + axes[AxisRole::level].name + "\""), std::string::npos) << l.fault;
    for (const std::string& s : c.said) EXPECT_NE(l.fault.find(s), std::string::npos) << s << " in " << l.fault;
  }
}

// hpa_per_unit gives the factor from a pressure unit to hPa, and 0 for a unit that is no pressure
// or for no unit at all.
TEST(CfLevels, PressureUnits) {
  // 100000 Pa × 0.01 = 1000 hPa, as in the "plev in Pa" case.
  EXPECT_EQ(hpa_per_unit("Pa"), 0.01);
  EXPECT_EQ(hpa_per_unit("hPa"), 1.0);
  EXPECT_EQ(hpa_per_unit("mbar"), 1.0);
  EXPECT_EQ(hpa_per_unit("millibar"), 1.0);
  EXPECT_EQ(hpa_per_unit("bar"), 1000.0);
  // A factor of 0 is how a non-pressure unit shows up, as in "ap in units that are no pressure".
  EXPECT_EQ(hpa_per_unit("K"), 0.0);
  EXPECT_EQ(hpa_per_unit(""), 0.0);
}

// A global 96 x 48 file on the standard grid with T(time, plev, lat, lon)
// whose value at level k (1-based) is k, on four pressure levels in Pa.
std::string pressure_level_file(const test::TempDir& dir) {
  // Every call writes the same "plev.nc" in the given directory.
  const std::string path = dir.file("plev.nc");
  NcDesc d;
  // 2 × 4 × 48 × 96 = 36864 values of T, in the order time, plev, lat, lon.
  d.dims = {{"time", 2}, {"plev", 4}, {"lat", 48}, {"lon", 96}};
  d.vars.push_back({"time", {"time"}, {15.5, 45.0}, {{"units", "days since 2000-01-01"}, {"calendar", "365_day"}}});
  // In Pa, these give the titles 1000, 925, 850 and 500 hPa.
  d.vars.push_back({"plev", {"plev"}, {100000, 92500, 85000, 50000}, {{"units", "Pa"}, {"positive", "down"}}});
  // Latitudes run from -88.125 to -88.125 + 47 × 3.75 = 88.125, centred on the equator.
  d.vars.push_back({"lat", {"lat"}, steps(-88.125, 3.75, 48), {{"units", "degrees_north"}}});
  d.vars.push_back({"lon", {"lon"}, steps(0.0, 3.75, 96), {{"units", "degrees_east"}}});
  std::vector<double> t;
  for (int s = 0; s < 2; ++s) {
    // Inner loop over levels inside the loop over time steps matches file order: each 48 × 96 slab
    // holds its level number k.
    for (int k = 1; k <= 4; ++k) t.insert(t.end(), 48u * 96u, static_cast<double>(k));
  }
  d.vars.push_back({"T", {"time", "plev", "lat", "lon"}, t, {{"units", "K"}}});
  write_nc(path, d);
  return path;
}

// Every point at level k equals k, so a whole field equal to `level` shows that the requested
// 1-based level was read.
TEST(CfLevels, ReadTakesTheLevelAskedFor) {
  const test::TempDir dir;
  const std::string path = pressure_level_file(dir);
  const OpenNc nc(path);
  CfFieldReader reader(nc.ncid, path);
  for (int level = 1; level <= 4; ++level) {
    SCOPED_TRACE(level);
    // The last request member is the 1-based level.
    const CfFieldResult r = reader.read({"T", 0, false, level});
    ASSERT_TRUE(r.found);
    ASSERT_EQ(r.field.size(), 96u * 48u);
    for (double v : r.field) ASSERT_NEAR(v, level, 1e-9);
    EXPECT_EQ(r.source.levels(), 4);
    // The source carries all four titles in hPa, whichever level was read.
    EXPECT_EQ(r.source.level_values, (std::vector<double>{1000, 925, 850, 500}));
  }
  // level_value is 1-based: level 4 is level_values[3], 500 hPa.
  EXPECT_EQ(reader.read({"T", 0, false, 4}).source.level_value(4), 500.0);
}

// Levels 0 and 5 lie outside 1..4 and must throw Fatal, not read a neighbouring slab.
TEST(CfLevels, ReadRefusesALevelTheFileLacks) {
  const test::TempDir dir;
  const std::string path = pressure_level_file(dir);
  const OpenNc nc(path);
  CfFieldReader reader(nc.ncid, path);
  for (int level : {0, 5}) {
    SCOPED_TRACE(level);
    try {
      reader.read({"T", 0, false, level});
      // Reached only if read returned without throwing.
      ADD_FAILURE() << "level " << level << " was read";
    } catch (const Fatal& f) {
      const std::string m = f.joined();
      EXPECT_NE(m.find(path), std::string::npos) << m;
      EXPECT_NE(m.find("\"T\""), std::string::npos) << m;
      EXPECT_NE(m.find("dimension \"plev\""), std::string::npos) << m;
      // The message must give the requested number, such as "level 5".
      EXPECT_NE(m.find("level " + std::to_string(level)), std::string::npos) << m;
    }
  }
}

// The file's formula_terms name hybm, but only hyam is written, so a read of T must fail because b
// is absent.
TEST(CfLevels, ReadRefusesFaultyFormulaTerms) {
  const test::TempDir dir;
  const std::string path = dir.file("hybrid.nc");
  // Only hyam is passed as an extra; hybm, P0 and PS are not written.
  write_nc(path, level_file("lev", {1, 2, 3}, with(kHybrid, "formula_terms", "a: hyam b: hybm p0: P0 ps: PS"),
                            {{"hyam", {"lev"}, kA, {}}}));
  const OpenNc nc(path);
  CfFieldReader reader(nc.ncid, path);
  try {
    reader.read({"T", 0, false, 1});
    // Level 1 exists, so any throw here comes from the faulty terms, not from the level range.
    ADD_FAILURE() << "a hybrid level without its b was read";
  } catch (const Fatal& f) {
    const std::string m = f.joined();
    EXPECT_NE(m.find(path), std::string::npos) << m;
    EXPECT_NE(m.find("variable \"T\""), std::string::npos) << m;
    // The missing variable is named as formula_terms spells it.
    EXPECT_NE(m.find("\"hybm\""), std::string::npos) << m;
    // One head, not two.
    EXPECT_EQ(m.find("history file", m.find("history file") + 1), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace vantor
