// Packing attributes and missing-point marks of a history variable.
#include "history/packing.h"

#include <netcdf.h>

#include <cfloat>
#include <cmath>

#include "history/nc_text.h"

namespace vantor {

namespace {

// The codes from NC_BYTE to NC_UINT64 include NC_CHAR, so it is excluded by name. User-defined
// types fall outside the range.
bool numeric(nc_type t) { return t != NC_CHAR && t != NC_STRING && t >= NC_BYTE && t <= NC_UINT64; }

// The range of an integer type as doubles; false for floating types.
bool integer_range(nc_type t, double& lo, double& hi) {
  switch (t) {
    case NC_BYTE:
      lo = -128.0;
      hi = 127.0;
      return true;
    case NC_UBYTE:
      lo = 0.0;
      hi = 255.0;
      return true;
    case NC_SHORT:
      lo = -32768.0;
      hi = 32767.0;
      return true;
    case NC_USHORT:
      lo = 0.0;
      hi = 65535.0;
      return true;
    case NC_INT:
      lo = -2147483648.0;
      hi = 2147483647.0;
      return true;
    case NC_UINT:
      lo = 0.0;
      hi = 4294967295.0;
      return true;
    case NC_INT64:
      lo = -9223372036854775808.0;
      hi = 9223372036854775807.0;
      return true;
    case NC_UINT64:
      lo = 0.0;
      hi = 18446744073709551615.0;
      return true;
    default:
      return false;
  }
}

// The attribute's numeric values, or none when the variable has no such attribute.
bool attribute(int ncid, int vid, const char* name, std::vector<double>& out, std::string& error) {
  nc_type type = NC_NAT;
  size_t len = 0;
  // Absent, non-numeric or empty attributes return false with `error` untouched, so the caller
  // treats them as not given.
  if (nc_inq_att(ncid, vid, name, &type, &len) != NC_NOERR || !numeric(type) || len == 0) return false;
  out.assign(len, 0.0);
  const int st = nc_get_att_double(ncid, vid, name, out.data());
  // A range status still counts as a read, with the values the library returned.
  if (st != NC_NOERR && st != NC_ERANGE) {
    error = std::string("attribute ") + name + " cannot be read: " + nc_strerror(st);
    return false;
  }
  return true;
}

// Marks as the values of a variable of type `vtype` read: single precision
// unless wide. A mark no stored value can equal is dropped.
MissingMarks marks(const std::vector<double>& attr, nc_type vtype) {
  MissingMarks m;
  double lo = 0.0, hi = 0.0;
  const bool integer = integer_range(vtype, lo, hi);
  for (double a : attr) {
    // A NaN mark only applies to floating variables, since integers cannot hold NaN.
    if (std::isnan(a)) {
      if (!integer) m.nan = true;
      continue;
    }
    if (integer) {
      // Example: on a short variable, -99999 (below -32768) and 1.5 are dropped.
      if (a == std::trunc(a) && a >= lo && a <= hi) m.values.push_back(a);
    } else if (vtype == NC_FLOAT) {
      // Rounded to float so the mark equals what a float read gives. Finite values beyond FLT_MAX
      // are dropped; infinities are kept.
      if (std::fabs(a) <= static_cast<double>(FLT_MAX) || std::isinf(a)) {
        m.values.push_back(static_cast<double>(static_cast<float>(a)));
      }
    } else {
      m.values.push_back(a);
    }
  }
  return m;
}

// NaN is tested apart because NaN never equals itself.
bool marked(const MissingMarks& m, double x) {
  if (m.nan && std::isnan(x)) return true;
  for (double v : m.values) {
    if (x == v) return true;
  }
  return false;
}

}  // namespace

// Empty when the type is numeric or cannot be queried. Otherwise the message names the type, or
// its code when it has no name.
std::string non_numeric_type(int ncid, int vid) {
  nc_type vtype = NC_NAT;
  if (nc_inq_vartype(ncid, vid, &vtype) != NC_NOERR || numeric(vtype)) return {};
  char name[NC_MAX_NAME + 1] = {};
  if (nc_inq_type(ncid, vtype, name, nullptr) != NC_NOERR || name[0] == '\0') {
    return "its type (" + std::to_string(vtype) + ") is not a number type";
  }
  return std::string("its type is ") + name + ", not a number type";
}

Packing read_packing(int ncid, int vid) {
  Packing p;
  nc_type vtype = NC_NAT;
  // When the type cannot be queried, the default Packing is returned: no error and no scaling.
  if (nc_inq_vartype(ncid, vid, &vtype) != NC_NOERR) return p;
  if (!numeric(vtype)) {
    p.error = non_numeric_type(ncid, vid);
    return p;
  }
  std::vector<double> a;
  for (const char* name : {"scale_factor", "add_offset"}) {
    nc_type at = NC_NAT;
    // A text scale_factor or add_offset is an error quoting up to 40 characters of it.
    if (nc_inq_atttype(ncid, vid, name, &at) == NC_NOERR && (at == NC_CHAR || at == NC_STRING)) {
      std::optional<std::string> text = text_attribute_of(ncid, vid, name);
      if (text && text->size() > 40) text = text->substr(0, 40) + "...";
      p.error = std::string("attribute ") + name + " is text" + (text ? " (\"" + *text + "\")" : std::string()) +
                ", not a number";
      return p;
    }
    // A failed read records its error in p.error but does not return here.
    if (!attribute(ncid, vid, name, a, p.error)) continue;
    if (a.size() != 1) {
      p.error = std::string("attribute ") + name + " has " + std::to_string(a.size()) + " values, not one";
    } else if (!std::isfinite(a[0])) {
      p.error = std::string("attribute ") + name + " is not a finite number";
    }
    if (!p.error.empty()) return p;
    (name[0] == 's' ? p.scale : p.offset) = a[0];
    p.scaled = true;
  }
  // Fill and missing marks are kept apart so that count_marked can name which one matched.
  if (attribute(ncid, vid, "_FillValue", a, p.error)) p.fill = marks(a, vtype);
  if (attribute(ncid, vid, "missing_value", a, p.error)) p.missing = marks(a, vtype);
  // 32- and 64-bit integers and doubles count as wide.
  p.wide = vtype == NC_INT || vtype == NC_UINT || vtype == NC_INT64 || vtype == NC_UINT64 || vtype == NC_DOUBLE;
  return p;
}

// A point matching both kinds counts once. Example: both seen gives which = "_FillValue,
// missing_value"; no marks gives 0 and an empty `which`.
long long count_marked(const Packing& p, const double* v, int n, std::string& which) {
  which.clear();
  const bool by_fill = p.fill.any(), by_missing = p.missing.any();
  if (!by_fill && !by_missing) return 0;
  long long c = 0;
  bool seen_fill = false, seen_missing = false;
  for (int k = 0; k < n; ++k) {
    const bool f = by_fill && marked(p.fill, v[k]);
    const bool m = by_missing && marked(p.missing, v[k]);
    seen_fill = seen_fill || f;
    seen_missing = seen_missing || m;
    c += f || m ? 1 : 0;
  }
  if (seen_fill) which = "_FillValue";
  if (seen_missing) which += which.empty() ? "missing_value" : ", missing_value";
  return c;
}

bool is_marked(const Packing& p, double v) { return marked(p.fill, v) || marked(p.missing, v); }

// Example: scale 0.01 and offset 273.15 turn a packed 1000 into 283.15. Unscaled packings leave
// the values as read.
void unpack(const Packing& p, double* v, int n) {
  if (!p.scaled) return;
  const double s = p.scale, o = p.offset;
  for (int k = 0; k < n; ++k) v[k] = v[k] * s + o;
}

}  // namespace vantor
