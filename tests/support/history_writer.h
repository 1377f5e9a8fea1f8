// Test helper: writes a history file in its netCDF form from a short description.
//
// Usage (from any test that links vantor_test_support):
//
//   #include "support/history_writer.h"
//   #include "support/temp_dir.h"
//
//   vantor::test::TempDir dir;
//   vantor::test::HistoryDesc d;
//   d.nlon = 96; d.nlat = 48;                       // grid, longitudes fastest
//   d.levels = {1000, 850, 500};                    // optional "lev" dimension
//   d.times = vantor::test::monthly_times();        // "time" values (days)
//   d.title = "run 1";                              // global "title"; none when unset
//   d.vars.push_back({"TS", "K", [](int i, int j, int k, int t) { return 280.0 + t; }});
//   d.vars.push_back({"T", "K", [](int i, int j, int k, int t) { return 250.0 + k; },
//                     vantor::test::Shape::Levels});
//   vantor::test::write_history(dir.file("run1.nc"), d);
//
// Layout written (netCDF classic): dimensions "lon", "lat", "lev" (only when
// `levels` is not empty) and "time"; single-precision variables "lev" and
// "time"; each field variable in single precision with dimensions
// (time, lev, lat, lon), (time, lat, lon) or (lat, lon) by its Shape. Its
// value at longitude i (1..nlon, eastward from longitude 0), latitude j
// (1..nlat, south to north), level k (1..nlev; 1 for variables without
// levels) and time sample t (1..ntim; 1 for untimed variables) is
// value(i, j, k, t). The "units" attribute is written only when set.
//
// Time bounds (optional, CF cell boundaries): "time" gets the text attribute
// "bounds" naming a variable, by default "time_bnds" (time, nbnd = 2) in
// double precision, holding lower and upper bound of each sample in turn
// (contiguous_bounds() makes them from sample lengths). Name, dimensions,
// type, a "units" attribute and the values are free, so that faulty bounds can
// be written too; "time" can carry "units" and "calendar" attributes.
//
// Besides (all optional): a variable of another external type (`type`, e.g.
// NC_SHORT for packed data, whose value is then the stored value) with
// numeric attributes such as "scale_factor" or "_FillValue"; a record
// ("unlimited") time dimension, whose "time" variable then holds no values
// but fill values (its bounds and fields are written); the 64-bit offset or CDF-5 variant of the
// classic format (`format`: NC_64BIT_OFFSET or NC_64BIT_DATA).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantor::test {

// Value of a variable at (i, j, k, t), all 1-based (see above).
using ValueFn = std::function<double(int i, int j, int k, int t)>;

enum class Shape {
  Surface,  // (time, lat, lon)
  Levels,   // (time, lev, lat, lon); the file must have levels
  Fixed,    // (lat, lon): no time dimension (read whole for every sample)
};

// A numeric attribute: its values written as external type `type`.
struct NumAttr {
  std::string name;
  int type;  // nc_type
  std::vector<double> values;
};

struct HistVar {
  std::string name;
  std::optional<std::string> units;  // the "units" attribute (may hold any bytes)
  ValueFn value;
  Shape shape = Shape::Surface;
  int type = 5;                 // nc_type of the stored values (5: NC_FLOAT)
  std::vector<NumAttr> attrs{};  // numeric attributes
};

// The bounds variable of "time" and the "bounds" attribute that names it.
struct TimeBoundsDesc {
  std::string name = "time_bnds";  // the attribute's text
  std::vector<double> values{};    // in file order; none written when empty
  // Dimensions, slowest first: "time" is the time dimension, any other name a
  // dimension of that length (defined once, shared by name).
  std::vector<std::pair<std::string, std::size_t>> dims{{"time", 0}, {"nbnd", 2}};
  int type = 6;                      // nc_type (6: NC_DOUBLE)
  std::optional<std::string> units{};  // its "units" attribute
  bool write_variable = true;        // false: the attribute names a variable the file lacks
};

struct HistoryDesc {
  int nlon = 96;
  int nlat = 48;
  std::vector<double> levels;          // empty: no "lev" dimension
  std::vector<double> times{15.5};     // one value per time sample
  std::optional<std::string> title;    // the global "title" attribute (may hold any bytes)
  std::vector<HistVar> vars;
  bool unlimited_time = false;  // "time" as the record dimension
  int format = 0;               // nc_create mode bits of the format: 0 (CDF-1), NC_64BIT_OFFSET, NC_64BIT_DATA
  std::optional<std::string> time_units, time_calendar;  // attributes of "time"
  std::optional<TimeBoundsDesc> time_bounds;
};

// Writes the file (replacing an old one). Throws std::runtime_error naming
// the file and the library's error text on failure, std::invalid_argument on
// a description that cannot be written (Levels without levels, no value).
void write_history(const std::string& path, const HistoryDesc& desc);

// Twelve mid-month times (days) of a 365-day year: 15.5, 45, 74.5, 105,
// 135.5, 166, 196.5, 227.5, 258, 288.5, 319, 349.5.
std::vector<double> monthly_times();

// Bounds of samples `lengths` long, end to end from `first`: lower and upper
// bound of each sample in turn.
std::vector<double> contiguous_bounds(const std::vector<double>& lengths, double first = 0.0);

// Uniformly spaced times: first, first + step, ... (n values).
std::vector<double> even_times(int n, double first = 15.0, double step = 30.0);

}  // namespace vantor::test
