// Finding a variable's longitude, latitude, level and time dimensions by what its coordinates say.
#include "history/cf_axes.h"

#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <sstream>

#include "history/file_checks.h"
#include "history/nc_text.h"
#include "text/fatal.h"
#include "text/shown_text.h"

namespace vantor {

namespace {

// Indexed by the integer value of AxisRole (lon 0, lat 1, level 2, time 3), so this order must
// follow the enum; the conflict and duplicate-role messages name roles through it.
const char* const kRoleNames[4] = {"longitude", "latitude", "level", "time"};

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 127 from reaching
// std::tolower as negative values. Axis, positive, the word "since" and dimension names are
// compared through it, so those ignore case, while units and standard names are matched exactly.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string quoted(const std::string& s) { return "\"" + shown_text(s) + "\""; }

// Splits on whitespace: runs of spaces and leading or trailing blanks give no empty words, and a
// blank string gives an empty vector.
std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool one_of(const std::string& v, std::initializer_list<const char*> set) {
  return std::any_of(set.begin(), set.end(), [&](const char* s) { return v == s; });
}

// Longitude, latitude and pressure units count only when spelt exactly as listed. A time unit is
// recognised by its shape: three or more words with "since" second, in any case. So "days since
// 2000-01-01" is time, while "days" alone or "since 2000" names no role.
std::optional<AxisRole> role_from_units(const std::string& units) {
  if (one_of(units, {"degrees_east", "degree_east", "degree_E", "degrees_E", "degreeE", "degreesE"})) {
    return AxisRole::lon;
  }
  if (one_of(units, {"degrees_north", "degree_north", "degree_N", "degrees_N", "degreeN", "degreesN"})) {
    return AxisRole::lat;
  }
  if (one_of(units, {"Pa", "hPa", "kPa", "mb", "mbar", "millibar", "millibars", "bar", "dbar", "decibar"})) {
    return AxisRole::level;
  }
  const std::vector<std::string> w = words(units);
  if (w.size() >= 3 && lower(w[1]) == "since") return AxisRole::time;
  return std::nullopt;
}

// True when s starts with head and ends with tail without the two overlapping. An empty tail makes
// this a plain prefix test. "atmosphere_coordinate" (21 characters) fails against "atmosphere_"
// plus "_coordinate" (22 together).
bool starts_ends(const std::string& s, const char* head, const char* tail) {
  const std::string h = head, t = tail;
  return s.size() >= h.size() + t.size() && s.compare(0, h.size(), h) == 0 &&
         s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Horizontal and time standard names must match exactly. Vertical coordinate families are matched
// by prefix and suffix, so "atmosphere_sigma_coordinate" or "ocean_s_coordinate" are levels.
std::optional<AxisRole> role_from_standard_name(const std::string& sn) {
  if (sn == "longitude") return AxisRole::lon;
  if (sn == "latitude") return AxisRole::lat;
  if (sn == "time") return AxisRole::time;
  if (one_of(sn, {"air_pressure", "altitude", "height", "depth", "model_level_number"}) ||
      starts_ends(sn, "height_above_", "") || starts_ends(sn, "atmosphere_", "_coordinate") ||
      starts_ends(sn, "ocean_", "_coordinate") || starts_ends(sn, "land_ice_", "_coordinate")) {
    return AxisRole::level;
  }
  return std::nullopt;
}

// The reason a coordinate's standard name makes its grid unreadable here.
std::string grid_refusal(const std::string& standard_name) {
  // An empty result means the standard name refuses nothing.
  if (standard_name == "grid_longitude" || standard_name == "grid_latitude") return "rotated-pole grid";
  if (standard_name == "projection_x_coordinate" || standard_name == "projection_y_coordinate") {
    return "projected grid";
  }
  return {};
}

// A variable the data variable's "coordinates" attribute names.
struct AuxCoord {
  // The name as written in the "coordinates" attribute, also used in curvilinear-grid messages.
  std::string name;
  // Stays -1 while the name is not yet found as a variable.
  int vid = -1;
  std::vector<int> dims;
  // Only longitude or latitude roles are kept by AuxCoords.
  std::optional<AxisRole> role;
};

// The four attributes that vote on a role, each empty when absent.
struct Attrs {
  std::string axis, standard_name, units, positive;
};

// The coordinate variable of dimension `dimid` named `name`: a variable of
// that name over that dimension alone, in group `ncid` or, for a dimension an
// enclosing group defines, in the nearest enclosing group that has it.
// Returns the group and sets `vid`; -1 when there is none.
int coordinate_variable(int ncid, const std::string& name, int dimid, int& vid) {
  // Climbs from the variable's group through its parents, at most 1000 groups. A same-named
  // variable over another dimension, or over more than one, is passed over.
  for (int g = ncid, depth = 0; depth < 1000; ++depth) {
    int v = -1, nd = 0, d0 = -1;
    if (nc_inq_varid(g, name.c_str(), &v) == NC_NOERR && nc_inq_varndims(g, v, &nd) == NC_NOERR && nd == 1 &&
        nc_inq_vardimid(g, v, &d0) == NC_NOERR && d0 == dimid) {
      vid = v;
      return g;
    }
    int parent = -1;
    if (nc_inq_grp_parent(g, &parent) != NC_NOERR) break;  // the root has no parent
    g = parent;
  }
  vid = -1;
  return -1;
}

// text_or_empty makes an absent attribute empty, so it casts no vote in role_from_attributes.
Attrs attrs_of(int ncid, int vid) {
  return {text_or_empty(ncid, vid, "axis"), text_or_empty(ncid, vid, "standard_name"),
          text_or_empty(ncid, vid, "units"), text_or_empty(ncid, vid, "positive")};
}

// Why a dimension of role `role` and `length` is not read, after the
// variable's head; empty when it is. No axis is read longer than its reader
// takes: a longitude or latitude longer than the largest slice, more samples
// or levels than are counted.
std::string length_fault(AxisRole role, const std::string& dimension, std::size_t length) {
  // Longitude and latitude are each held to the whole-slice limit, not a per-axis one. Level and
  // time share kMaxAxisLength and differ only in the noun of the message. The empty first argument
  // leaves the message head to the caller.
  switch (role) {
    case AxisRole::lon:
    case AxisRole::lat:
      return dimension_length_fault("", dimension, length, kMaxSlicePoints, "a horizontal slice of 4320 x 2160 points");
    case AxisRole::level:
      return dimension_length_fault("", dimension, length, kMaxAxisLength, std::to_string(kMaxAxisLength) + " levels");
    case AxisRole::time:
      return dimension_length_fault("", dimension, length, kMaxAxisLength, std::to_string(kMaxAxisLength) + " samples");
  }
  // Reached only for a value outside the four enumerators.
  return {};
}

// Role of a coordinate variable: its attributes, else (when `by_name`) the
// name it bears.
std::optional<AxisRole> role_of(const Attrs& a, const std::string& name, bool by_name, std::string& conflict) {
  // Attributes take precedence over the name. A conflict blocks the fallback to the name, so a
  // coordinate whose attributes disagree never gets a role by name.
  if (auto r = role_from_attributes(a.axis, a.standard_name, a.units, a.positive, conflict)) return r;
  if (!conflict.empty() || !by_name) return std::nullopt;
  return role_from_name(name);
}

// Reads a numeric variable whole as doubles, unpacked by its "scale_factor"
// and "add_offset". Returns the library's error text, empty on success.
std::string read_values(int ncid, int vid, std::size_t n, std::vector<double>& out) {
  try {
    // Allocating before reading turns a length too large for memory into message text instead of
    // an escaping exception.
    out.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    return "its " + std::to_string(n) + " values do not fit in memory";
  }
  nc_type type = NC_NAT;
  int st = nc_inq_vartype(ncid, vid, &type);
  if (st == NC_NOERR && (type == NC_CHAR || type == NC_STRING)) return "not numeric";
  // A zero-length variable skips the read; `out` stays empty.
  if (st == NC_NOERR && n > 0) st = nc_get_var_double(ncid, vid, out.data());
  if (st != NC_NOERR) return nc_strerror(st);
  double scale = 1.0, offset = 0.0;
  nc_type at = NC_NAT;
  size_t len = 0;
  // Only a single-valued scale_factor or add_offset is used; otherwise scale stays 1 and offset 0.
  if (nc_inq_att(ncid, vid, "scale_factor", &at, &len) == NC_NOERR && len == 1) {
    nc_get_att_double(ncid, vid, "scale_factor", &scale);
  }
  if (nc_inq_att(ncid, vid, "add_offset", &at, &len) == NC_NOERR && len == 1) {
    nc_get_att_double(ncid, vid, "add_offset", &offset);
  }
  // Unpacks each value as x * scale + offset; for example, stored 100 with scale 0.01 and offset
  // 273.15 becomes 274.15. The loop is skipped when both are the identity.
  if (scale != 1.0 || offset != 0.0) {
    for (double& v : out) v = v * scale + offset;
  }
  return {};
}

}  // namespace

std::optional<AxisRole> role_from_attributes(const std::string& axis, const std::string& standard_name,
                                             const std::string& units, const std::string& positive,
                                             std::string& conflict) {
  // Cleared first so the caller never sees a message left over from an earlier call.
  conflict.clear();
  // Each attribute that names a role casts one vote, labelled with the attribute and its quoted
  // text for the message.
  struct Vote {
    std::string what;
    AxisRole role;
  };
  std::vector<Vote> votes;
  const std::string ax = lower(axis);
  if (ax == "x") votes.push_back({"axis " + quoted(axis), AxisRole::lon});
  if (ax == "y") votes.push_back({"axis " + quoted(axis), AxisRole::lat});
  if (ax == "z") votes.push_back({"axis " + quoted(axis), AxisRole::level});
  if (ax == "t") votes.push_back({"axis " + quoted(axis), AxisRole::time});
  if (auto r = role_from_standard_name(standard_name)) votes.push_back({"standard_name " + quoted(standard_name), *r});
  if (auto r = role_from_units(units)) votes.push_back({"units " + quoted(units), *r});
  const std::string pos = lower(positive);
  // positive "up" or "down", in any case, marks a vertical axis.
  if (pos == "up" || pos == "down") votes.push_back({"positive " + quoted(positive), AxisRole::level});
  if (votes.empty()) return std::nullopt;
  // Every vote is compared with the first, and the first disagreement is reported. For example,
  // axis "X" with units "degrees_north" gives: axis "X" (longitude), units "degrees_north"
  // (latitude).
  for (const Vote& v : votes) {
    if (v.role != votes.front().role) {
      conflict = "its attributes disagree on its role: " + votes.front().what + " (" +
                 kRoleNames[static_cast<int>(votes.front().role)] + "), " + v.what + " (" +
                 kRoleNames[static_cast<int>(v.role)] + ")";
      return std::nullopt;
    }
  }
  return votes.front().role;
}

// Case-insensitive, so "T", "Month" and "LAT" count too.
std::optional<AxisRole> role_from_name(const std::string& name) {
  const std::string n = lower(name);
  if (n == "lon" || n == "longitude") return AxisRole::lon;
  if (n == "lat" || n == "latitude") return AxisRole::lat;
  if (n == "lev" || n == "plev" || n == "level") return AxisRole::level;
  if (n == "time" || n == "t" || n == "month") return AxisRole::time;
  return std::nullopt;
}

void CfAxes::slice(std::size_t level, std::size_t sample, std::vector<std::size_t>& start,
                   std::vector<std::size_t>& count) const {
  // Every dimension starts at index 0 with count 1. Dropped length-1 dimensions are therefore read
  // at their only index.
  start.assign(shape.size(), 0);
  count.assign(shape.size(), 1);
  // The horizontal axes are read whole, and level and time pick one index each. For shape (time
  // 12, lev 5, lat 96, lon 192), level 2 and sample 7 give start {7,2,0,0} and count {1,1,96,192}.
  for (AxisRole r : {AxisRole::lon, AxisRole::lat}) {
    const CfAxis& a = (*this)[r];
    if (a.present()) count[static_cast<std::size_t>(a.position)] = a.size;
  }
  if (has(AxisRole::level)) start[static_cast<std::size_t>((*this)[AxisRole::level].position)] = level;
  if (has(AxisRole::time)) start[static_cast<std::size_t>((*this)[AxisRole::time].position)] = sample;
}

void CfAxes::require() const {
  // The Fatal carries an empty first part and the fault as its line.
  if (!fault.empty()) throw Fatal({"", fault});
}

namespace {

// The dimensions of a variable: their ids and names (its shape goes to the layout).
struct Dimensions {
  // Parallel to `names`, both in the variable's dimension order.
  std::vector<int> ids;
  std::vector<std::string> names;
};

std::string dim_head(const std::string& name) { return "dimension " + quoted(name) + ": "; }

// Step 1: the variable's name, dimensions and shape.
std::string read_dimensions(int ncid, int varid, CfAxes& out, Dimensions& dims) {
  char vname[NC_MAX_NAME + 1] = {0};
  int ndims = 0;
  int st = nc_inq_varname(ncid, varid, vname);
  if (st == NC_NOERR) st = nc_inq_varndims(ncid, varid, &ndims);
  // Stored before the status is checked, so a later failure can still name the variable in its
  // message.
  out.variable = vname;
  if (st != NC_NOERR) return nc_strerror(st);
  dims.ids.resize(static_cast<std::size_t>(ndims));
  // A scalar variable (no dimensions) skips the id query.
  if (ndims > 0 && (st = nc_inq_vardimid(ncid, varid, dims.ids.data())) != NC_NOERR) return nc_strerror(st);
  dims.names.resize(dims.ids.size());
  out.shape.resize(dims.ids.size());
  for (std::size_t d = 0; d < dims.ids.size(); ++d) {
    char dn[NC_MAX_NAME + 1] = {0};
    // The length goes straight into the shape slot of dimension d.
    st = nc_inq_dim(ncid, dims.ids[d], dn, &out.shape[d]);
    if (st != NC_NOERR) return nc_strerror(st);
    dims.names[d] = dn;
  }
  return {};
}

// Step 2: grids on another map than plain longitude and latitude, and meshes.
std::string map_refusal(int ncid, int varid) {
  // Only the first word of grid_mapping is used; a trailing colon, as in "name: coordinates", is
  // stripped. A mapping variable that is not found, or one named latitude_longitude, refuses
  // nothing.
  if (const std::vector<std::string> gm = words(text_or_empty(ncid, varid, "grid_mapping")); !gm.empty()) {
    std::string name = gm.front();
    if (!name.empty() && name.back() == ':') name.pop_back();
    int gvid = -1;
    if (nc_inq_varid(ncid, name.c_str(), &gvid) == NC_NOERR) {
      const std::string kind = text_or_empty(ncid, gvid, "grid_mapping_name");
      if (kind == "rotated_latitude_longitude") return "rotated-pole grid (grid mapping " + quoted(name) + ")";
      // Any other non-empty mapping name counts as projected.
      if (!kind.empty() && kind != "latitude_longitude") return "projected grid (" + kind + ")";
    }
  }
  if (const std::string mesh = text_or_empty(ncid, varid, "mesh"); !mesh.empty()) {
    return "unstructured grid (mesh " + quoted(mesh) + ")";
  }
  return {};
}

// Step 3: auxiliary coordinates, the latitudes and longitudes the variable names.
class AuxCoords {
 public:
  // Names that are not variables, or whose dimensions cannot be queried, are skipped. Only
  // coordinates resolving to longitude or latitude are kept, in attribute order; a role conflict
  // here just leaves the coordinate out.
  AuxCoords(int ncid, int varid) {
    for (const std::string& name : words(text_or_empty(ncid, varid, "coordinates"))) {
      AuxCoord a;
      a.name = name;
      if (nc_inq_varid(ncid, name.c_str(), &a.vid) != NC_NOERR) continue;
      int nd = 0;
      if (nc_inq_varndims(ncid, a.vid, &nd) != NC_NOERR) continue;
      a.dims.resize(static_cast<std::size_t>(nd));
      if (nd > 0 && nc_inq_vardimid(ncid, a.vid, a.dims.data()) != NC_NOERR) continue;
      std::string conflict;
      a.role = role_of(attrs_of(ncid, a.vid), name, true, conflict);
      if (a.role == AxisRole::lon || a.role == AxisRole::lat) aux_.push_back(a);
    }
  }
  // The first one of `role` that `pred` accepts; null when none.
  template <class Pred>
  const AuxCoord* with(AxisRole role, Pred pred) const {
    // The first match in attribute order.
    const auto it =
        std::find_if(aux_.begin(), aux_.end(), [&](const AuxCoord& a) { return a.role == role && pred(a); });
    return it == aux_.end() ? nullptr : &*it;
  }

 private:
  std::vector<AuxCoord> aux_;
};

// Step 4: the role of dimension d and its coordinate (values checked for
// length before they are read); a dimension of no role longer than 1 gets
// no values (it is refused later).
std::string dimension_role(int ncid, std::size_t d, const Dimensions& dims, std::size_t size, const AuxCoords& aux,
                           CfAxis& a, std::optional<AxisRole>& role) {
  const std::string& dname = dims.names[d];
  const int dimid = dims.ids[d];
  // Filled in before any early return, so the axis records its position, dimension, name and size
  // even without a coordinate.
  a.position = static_cast<int>(d);
  a.dimid = dimid;
  a.name = dname;
  a.size = size;
  int cvid = -1;
  // The same-named coordinate variable comes first; auxiliary coordinates are consulted only when
  // there is none.
  int gid = coordinate_variable(ncid, dname, dimid, cvid);
  if (gid < 0) {
    gid = ncid;
    // A 1-D latitude or longitude the variable names over this dimension.
    auto over = [&](const AuxCoord& c) { return c.dims.size() == 1 && c.dims[0] == dimid; };
    const AuxCoord* x = aux.with(AxisRole::lon, over);
    const AuxCoord* y = aux.with(AxisRole::lat, over);
    // A 1-D longitude and a 1-D latitude both over this one dimension: the points are a list, not
    // a grid.
    if (x && y) return "unstructured grid (one horizontal dimension " + quoted(dname) + ")";
    // A longitude is preferred over a latitude. An auxiliary coordinate is read from the
    // variable's own group (gid is ncid here).
    cvid = x ? x->vid : y ? y->vid : -1;
  }
  if (cvid < 0) {
    // With no coordinate at all, the role comes from the dimension's name and no values are read.
    role = role_from_name(dname);
    return role ? length_fault(*role, dname, size) : std::string();
  }
  char cn[NC_MAX_NAME + 1] = {0};
  nc_inq_varname(gid, cvid, cn);
  a.coordinate = cn;
  a.group = gid;
  const Attrs at = attrs_of(gid, cvid);
  a.units = at.units;
  a.positive = at.positive;
  a.standard_name = at.standard_name;
  // A rotated or projected standard name refuses the variable before any role is weighed.
  if (std::string why = grid_refusal(at.standard_name); !why.empty()) {
    return why + " (" + dim_head(dname) + "standard_name " + quoted(at.standard_name) + ")";
  }
  std::string conflict;
  role = role_of(at, dname, true, conflict);
  if (!conflict.empty()) return dim_head(dname) + conflict;
  if (role) {
    if (std::string f = length_fault(*role, dname, size); !f.empty()) return f;
  } else if (size > 1) {
    return {};
  }
  // Values are read only after the length check, so an oversized axis is refused before its values
  // are allocated.
  if (std::string e = read_values(gid, cvid, size, a.values); !e.empty()) {
    return dim_head(dname) + "coordinate " + quoted(a.coordinate) + ": " + e;
  }
  return {};
}

// Step 5: horizontal grids that no dimension's role describes: curvilinear,
// unstructured, a single point.
std::string horizontal_refusal(int ncid, const std::vector<std::optional<AxisRole>>& roles, const AuxCoords& aux) {
  // When dimensions already give both horizontal roles, nothing here refuses the grid.
  const bool have_x = std::count(roles.begin(), roles.end(), AxisRole::lon) > 0;
  const bool have_y = std::count(roles.begin(), roles.end(), AxisRole::lat) > 0;
  if (have_x && have_y) return {};
  auto multi = [](const AuxCoord& c) { return c.dims.size() >= 2; };
  auto scalar = [](const AuxCoord& c) { return c.dims.empty(); };
  auto single = [](const AuxCoord& c) { return c.dims.size() == 1; };
  const AuxCoord* x2 = aux.with(AxisRole::lon, multi);
  const AuxCoord* y2 = aux.with(AxisRole::lat, multi);
  if (x2 && y2) return "curvilinear grid (2-D latitudes " + quoted(y2->name) + " and longitudes " + quoted(x2->name) + ")";
  const AuxCoord* x1 = aux.with(AxisRole::lon, single);
  const AuxCoord* y1 = aux.with(AxisRole::lat, single);
  // A 1-D longitude and latitude over one shared dimension mean an unstructured grid. The
  // dimension name is looked up in the variable's group for the message.
  if (x1 && y1 && x1->dims[0] == y1->dims[0]) {
    char dn[NC_MAX_NAME + 1] = {0};
    nc_inq_dimname(ncid, x1->dims[0], dn);
    return "unstructured grid (one horizontal dimension " + quoted(dn) + ")";
  }
  // Scalar longitude and latitude with neither as a dimension, as for a single station's series,
  // are a single point.
  if (!have_x && !have_y && aux.with(AxisRole::lon, scalar) && aux.with(AxisRole::lat, scalar)) {
    return "a single point";
  }
  return {};
}

// Step 6: every dimension to its role. Dimensions of length 1 other than
// longitude, latitude and time are left out; every other dimension must have
// a role, each role one dimension; longitude and latitude must be there.
std::string assign_roles(CfAxes& out, const Dimensions& dims, const std::vector<std::optional<AxisRole>>& roles,
                         std::vector<CfAxis>& found) {
  for (std::size_t d = 0; d < dims.ids.size(); ++d) {
    // Longitude, latitude and time stay axes even at length 1; only other length-1 dimensions are
    // dropped.
    const bool horizontal_or_time =
        roles[d] == AxisRole::lon || roles[d] == AxisRole::lat || roles[d] == AxisRole::time;
    if (out.shape[d] == 1 && !horizontal_or_time) {
      DroppedDim dd;
      dd.position = static_cast<int>(d);
      dd.name = dims.names[d];
      // A value is carried only when the dimension read exactly one coordinate value.
      if (found[d].values.size() == 1) dd.value = found[d].values[0];
      dd.units = found[d].units;
      out.dropped.push_back(dd);
      continue;
    }
    if (!roles[d]) {
      return dim_head(dims.names[d]) + "length " + std::to_string(out.shape[d]) +
             ", not longitude, latitude, level or time by its coordinate, attributes or name";
    }
    // The axis slot is indexed by role, so a second dimension of the same role finds the slot
    // taken.
    CfAxis& slot = out.axis[static_cast<std::size_t>(*roles[d])];
    if (slot.present()) {
      return "dimensions " + quoted(slot.name) + " and " + quoted(dims.names[d]) + " both are " +
             kRoleNames[static_cast<int>(*roles[d])];
    }
    // Moved, not copied; found[d] is not read again.
    slot = std::move(found[d]);
  }
  const CfAxis& x = out[AxisRole::lon];
  const CfAxis& y = out[AxisRole::lat];
  // Both horizontal axes of length 1 make a single point, refused like the auxiliary-coordinate
  // case.
  if (x.present() && y.present() && x.size == 1 && y.size == 1) return "a single point";
  if (!x.present() && !y.present()) return "no longitude and no latitude dimension";
  if (!x.present()) return "no longitude dimension";
  if (!y.present()) return "no latitude dimension";
  // Every present axis with values must be strictly monotonic, including level and time.
  for (CfAxis& a : out.axis) {
    if (!a.present()) continue;
    if (std::string f = monotonic_fault(a.values); !f.empty()) {
      return dim_head(a.name) + "coordinate " + quoted(a.coordinate) + ": " + f;
    }
  }
  return {};
}

// Step 7: the cell bounds of axis `a` from its coordinate's "bounds"
// variable, which sits beside the coordinate; none without the attribute.
std::string read_bounds(int ncid, CfAxis& a) {
  // An axis without a coordinate variable has no bounds.
  if (a.coordinate.empty()) return {};
  const int gid = a.group >= 0 ? a.group : ncid;
  int cvid = -1;
  nc_inq_varid(gid, a.coordinate.c_str(), &cvid);
  const std::string bname = text_or_empty(gid, cvid, "bounds");
  if (bname.empty()) return {};
  const std::string what = dim_head(a.name) + "bounds " + quoted(bname);
  int bvid = -1, nd = 0;
  if (nc_inq_varid(gid, bname.c_str(), &bvid) != NC_NOERR) return what + " are not in the file";
  int bd[2] = {-1, -1};
  size_t width = 0;
  // The bounds must be 2-D, with the axis's own dimension first and a second dimension of length
  // 2; for lat(96), lat_bnds(lat, 2) is accepted.
  if (nc_inq_varndims(gid, bvid, &nd) != NC_NOERR || nd != 2 || nc_inq_vardimid(gid, bvid, bd) != NC_NOERR ||
      bd[0] != a.dimid || nc_inq_dimlen(gid, bd[1], &width) != NC_NOERR || width != 2) {
    return what + " are not of shape (" + a.name + ", 2)";
  }
  // Reads 2 * size values: the lower and upper bound of each cell in turn.
  if (std::string e = read_values(gid, bvid, 2 * a.size, a.bounds); !e.empty()) return what + ": " + e;
  return {};
}

}  // namespace

CfAxes read_cf_axes(int ncid, int varid, const std::string& file) {
  CfAxes out;
  out.file = file;
  Dimensions dims;
  // The steps run in order inside the lambda, so the first fault found ends the search. For
  // example, a grid_mapping refusal is reported before any dimension is examined.
  const std::string fault = [&]() -> std::string {
    if (std::string f = read_dimensions(ncid, varid, out, dims); !f.empty()) return f;
    if (std::string f = map_refusal(ncid, varid); !f.empty()) return f;
    const AuxCoords aux(ncid, varid);
    // Both are indexed by dimension position and filled one dimension at a time by dimension_role.
    std::vector<std::optional<AxisRole>> roles(dims.ids.size());
    std::vector<CfAxis> found(dims.ids.size());
    for (std::size_t d = 0; d < dims.ids.size(); ++d) {
      if (std::string f = dimension_role(ncid, d, dims, out.shape[d], aux, found[d], roles[d]); !f.empty()) return f;
    }
    if (std::string f = horizontal_refusal(ncid, roles, aux); !f.empty()) return f;
    if (std::string f = assign_roles(out, dims, roles, found); !f.empty()) return f;
    // Cell bounds of the horizontal axes, and the bounds of the time samples
    // (their lengths weigh them, their middles date them).
    for (AxisRole r : {AxisRole::lon, AxisRole::lat, AxisRole::time}) {
      if (std::string f = read_bounds(ncid, out.axis[static_cast<std::size_t>(r)]); !f.empty()) return f;
    }
    return {};
  }();
  if (!fault.empty()) {
    // The fault becomes one message line naming file and variable. `order` stays empty, and the
    // partial axes go back with it.
    out.fault = "*** Error: history file " + file + ": variable " + quoted(out.variable) + ": " + fault;
    return out;
  }
  // For dimensions (lon, lat, time) at positions 0, 1 and 2, order becomes {2, 1, 0}: time
  // slowest, longitude fastest.
  for (AxisRole r : {AxisRole::time, AxisRole::level, AxisRole::lat, AxisRole::lon}) {
    if (out.has(r)) out.order.push_back(out[r].position);
  }
  return out;
}

CfHorizontal place_horizontal(const CfAxes& axes) {
  CfHorizontal h;
  // A faulty layout passes its own fault through unchanged.
  if (!axes.ok()) {
    h.fault = axes.fault;
    return h;
  }
  const std::string head = "*** Error: history file " + axes.file + ": variable " + quoted(axes.variable) + ": ";
  const CfAxis& x = axes[AxisRole::lon];
  const CfAxis& y = axes[AxisRole::lat];
  // Both axes need values; a dimension whose role came from its name alone has none and cannot be
  // placed.
  for (const CfAxis* a : {&x, &y}) {
    if (a->values.empty()) {
      h.fault = head + "dimension " + quoted(a->name) + " has no coordinate values";
      return h;
    }
  }
  // Longitude is placed first; latitude is not placed at all when longitude fails.
  h.lon = place_longitudes(x.values, x.bounds);
  if (!h.lon.ok()) {
    h.fault = head + h.lon.fault;
    return h;
  }
  h.lat = place_latitudes(y.values, y.bounds);
  if (!h.lat.ok()) h.fault = head + h.lat.fault;
  return h;
}

// An axis without values counts as catalogue geometry; both axes must pass.
bool catalogue_geometry(const CfAxes& axes) {
  const CfAxis& x = axes[AxisRole::lon];
  const CfAxis& y = axes[AxisRole::lat];
  return (x.values.empty() || catalogue_longitudes(x.values)) && (y.values.empty() || catalogue_latitudes(y.values));
}

}  // namespace vantor
