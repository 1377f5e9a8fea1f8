// How the stored values of a history variable become data: the packing
// attributes "scale_factor" and "add_offset" and the marks of missing points
// "_FillValue" and "missing_value", as other tools write them.
#pragma once

#include <string>
#include <vector>

namespace vantor {

// Stored values that mark missing points, as they read.
struct MissingMarks {
  std::vector<double> values;
  bool nan = false;  // a NaN mark: every NaN value is missing
  bool any() const { return nan || !values.empty(); }
};

struct Packing {
  // Read in double precision: variables of 4- and 8-byte integers and of
  // doubles whose values single precision does not hold exactly, so that the
  // marks compare with the values as stored. Only when `active`.
  bool wide = false;
  bool scaled = false;  // Whether one value v (as read) carries a mark.
bool is_marked(const Packing& p, double v);

// value * scale + offset
  double scale = 1.0, offset = 0.0;
  MissingMarks fill, missing;  // "_FillValue", "missing_value"
  std::string error;           // an attribute that cannot be used; empty when all can
  bool active() const { return scaled || fill.any() || missing.any(); }
};

// The packing and marks of variable `vid` of the open file `ncid`. Marks
// that no stored value of the variable's type can equal are left out (a
// fractional mark of an integer variable, say). A "_FillValue" or
// "missing_value" that is not numeric marks nothing and is ignored; a
// "scale_factor" or "add_offset" of text cannot be used (its value would be
// lost), nor can a variable of no number type: `error` says so.
Packing read_packing(int ncid, int vid);

// Why the values of variable `vid` of the open file `ncid` are not numbers
// ("its type is string, not a number type"); empty for a variable of a
// number type. What the netCDF library would make of them is not looked at.
std::string non_numeric_type(int ncid, int vid);

// The number of the n values v (as read) that carry a mark; `which` receives
// the names of the attributes whose marks were found, e.g. "_FillValue".
long long count_marked(const Packing& p, const double* v, int n, std::string& which);

// Whether one value v (as read) carries a mark.
bool is_marked(const Packing& p, double v);

// value * scale + offset for the n values v, in double precision.
void unpack(const Packing& p, double* v, int n);

}  // namespace vantor
