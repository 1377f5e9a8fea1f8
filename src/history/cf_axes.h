// The axes of a netCDF variable by role (longitude, latitude, level, time), found from its coordinates
// and attributes in any dimension order, or the reason the variable's grid cannot be read.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "history/cf_placement.h"

namespace vantor {

enum class AxisRole { lon = 0, lat = 1, level = 2, time = 3 };

// One dimension of a variable and what the file says about it.
struct CfAxis {
  int position = -1;  // index among the variable's dimensions, slowest first; -1: the variable has no such axis
  int dimid = -1;
  std::string name;  // the dimension's name
  std::size_t size = 0;
  std::string coordinate;      // the variable holding its values (same name, or named by "coordinates"); empty: none
  std::vector<double> values;  // coordinate values in file order (empty without a coordinate)
  std::vector<double> bounds;  // lower and upper bound of each cell in turn, from its "bounds" variable; empty: none
  std::string units, positive, standard_name;  // the coordinate's attributes (empty when absent)
  // The group that holds the coordinate: the variable's own, or the nearest
  // enclosing group that defines the dimension and its coordinate (-1: none).
  int group = -1;
  bool present() const { return position >= 0; }
};

// A dimension of length 1 that is none of the four axes (a height of 2 m, a
// single level): left out of the layout, always read at index 0.
struct DroppedDim {
  int position = -1;
  std::string name;
  std::optional<double> value;  // its coordinate value, when it has one
  std::string units;
};

// The layout of one variable: which dimension plays which role.
struct CfAxes {
  std::string file, variable;
  std::vector<std::size_t> shape;  // every dimension's length, slowest first
  std::array<CfAxis, 4> axis;      // by role: axis[static_cast<int>(AxisRole::lat)] ...
  std::vector<DroppedDim> dropped;
  // Positions of the present axes in the order time, level, latitude,
  // longitude: the order to transpose the variable into (slowest first).
  std::vector<int> order;
  // Why the variable cannot be read by its coordinates: one message line
  // naming file, variable and, where one is at fault, the dimension. Empty
  // when it can.
  std::string fault;

  bool ok() const { return fault.empty(); }
  const CfAxis& operator[](AxisRole r) const { return axis[static_cast<std::size_t>(r)]; }
  bool has(AxisRole r) const { return (*this)[r].present(); }
  // Whether the longitude index varies faster than the latitude index in the
  // variable's storage.
  bool lon_fastest() const { return (*this)[AxisRole::lon].position > (*this)[AxisRole::lat].position; }
  // Start and count vectors (netCDF order, slowest first) of one horizontal
  // slice: level `level` and time sample `sample`, 0-based, each ignored when
  // the variable lacks that axis.
  void slice(std::size_t level, std::size_t sample, std::vector<std::size_t>& start,
             std::vector<std::size_t>& count) const;
  // Throws Fatal with the fault when there is one.
  void require() const;
};

// Finds the role of every dimension of variable `varid` of the open netCDF
// file `ncid` (named `file` in messages). A dimension's role comes from its
// coordinate variable (the variable of the same name over it, or a 1-D
// variable over it named by the variable's "coordinates" attribute): its
// "axis", "standard_name" and "units"/"positive" attributes, which must not
// disagree; without those, from the usual names (lon, longitude; lat,
// latitude; lev, plev, level; time, t, month). Refused, with the reason in `fault`:
// a dimension of no known role longer than 1, two dimensions of one role,
// coordinates not strictly monotonic, no longitude or latitude, a rotated-pole
// or projected grid, 2-D latitudes and longitudes (curvilinear grid), one
// horizontal dimension (unstructured grid), a single point, faulty bounds,
// an axis longer than its reader takes (a longitude or latitude longer than
// the largest slice, kMaxSlicePoints; more than kMaxAxisLength samples or
// levels), found before any of its values is read.
CfAxes read_cf_axes(int ncid, int varid, const std::string& file);

// The role named by a coordinate's "axis", "standard_name", "units" and
// "positive" attributes (each empty when absent), or none. `conflict` is
// set, naming the attributes, when two of them name different roles.
std::optional<AxisRole> role_from_attributes(const std::string& axis, const std::string& standard_name,
                                             const std::string& units, const std::string& positive,
                                             std::string& conflict);

// The role of a dimension by its usual name, or none.
std::optional<AxisRole> role_from_name(const std::string& name);

// The horizontal placement of a variable read by its coordinates.
struct CfHorizontal {
  AxisPlacement lon, lat;
  std::string fault;  // one message line naming file and variable; empty when both axes place
  bool ok() const { return fault.empty(); }
};

// Places the longitudes and latitudes of `axes` (which must be ok and have
// coordinate values for both).
CfHorizontal place_horizontal(const CfAxes& axes);

// Whether the variable keeps the catalogue geometry of its sizes: no
// longitude or latitude coordinates, or coordinates equal to the catalogue's
// (on_catalogue_grid).
bool catalogue_geometry(const CfAxes& axes);

}  // namespace vantor
