// The land-sea codes from a land-area fraction: half the cell or more is land.
#include "history/land_fraction_mask.h"

#include <netcdf.h>

#include <cmath>
#include <set>
#include <vector>

#include "history/cf_field_reader.h"
#include "history/cf_regrid.h"
#include "history/cf_units.h"
#include "history/file_checks.h"
#include "history/nc_text.h"
#include "text/fatal.h"
#include "text/shown_text.h"
#include "text/text_file.h"

namespace vantor {

namespace {

// Closes the file however the read ends.
struct OpenFile {
  // -1 means nothing is open, so the destructor closes only an id that nc_open handed back.
  int ncid = -1;
  ~OpenFile() {
    if (ncid >= 0) nc_close(ncid);
  }
};

// "sftlf", else the only variable that is neither a coordinate variable nor
// named by another's "bounds" attribute; empty when there is no such one.
std::string fraction_variable(int ncid, std::string& seen) {
  int vid = -1;
  // A file that has sftlf is taken at its word, without looking at any other variable.
  if (nc_inq_varid(ncid, "sftlf", &vid) == NC_NOERR) return "sftlf";
  int nvars = 0;
  if (nc_inq_nvars(ncid, &nvars) != NC_NOERR) return {};
  std::set<std::string> bounds;
  std::vector<std::string> data;
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1] = {}, dname[NC_MAX_NAME + 1] = {};
    int nd = 0, d0 = -1;
    // A variable whose name or rank cannot be had is skipped: it is neither kept nor listed.
    if (nc_inq_varname(ncid, v, name) != NC_NOERR || nc_inq_varndims(ncid, v, &nd) != NC_NOERR) continue;
    // Names given by a bounds attribute are gathered here and removed only after the loop, because
    // a bounds variable may come before the variable that names it.
    if (const std::string b = text_or_empty(ncid, v, "bounds"); !b.empty()) bounds.insert(b);
    // A one-dimensional variable named like its own dimension, e.g. lat(lat), is a coordinate
    // variable and is not a candidate.
    if (nd == 1 && nc_inq_vardimid(ncid, v, &d0) == NC_NOERR && nc_inq_dimname(ncid, d0, dname) == NC_NOERR &&
        std::string_view(name) == dname) {
      continue;
    }
    data.emplace_back(name);
  }
  std::vector<std::string> left;
  for (const std::string& d : data) {
    if (!bounds.count(d)) left.push_back(d);
  }
  // seen lists the candidates, comma-separated, for the error text when there is none or more than
  // one.
  for (std::size_t k = 0; k < left.size(); ++k) seen += (k ? ", " : "") + left[k];
  // Example: lat, lon, lat_bnds and frac, with lat naming lat_bnds as bounds, leave only frac,
  // which is taken; two candidates give an empty name.
  return left.size() == 1 ? left.front() : std::string();
}

}  // namespace

UnitsChange land_fraction_change(const std::string& units, std::optional<double> largest, std::string& note) {
  note.clear();
  UnitsChange c = units_change(units, "1");
  // Percent is recognised as a change to 1 with no offset and a scale of 0.01, within 1e-12.
  const bool percent = c.ok() && c.offset == 0.0 && std::fabs(c.scale - 0.01) <= 1e-12;
  // Example: a largest value of 0.8 labelled % would scale to 0.008, under 0.5 everywhere; the
  // identity change keeps 0.8. With no largest value, or one of 0, the percent change stays.
  if (percent && largest && *largest > 0.0 && *largest <= 1.0) {
    note = "is labelled \"" + units + "\" but no value exceeds 1: taken as a fraction of 1";
    c = UnitsChange();
  }
  return c;
}

std::array<std::int32_t, kStdPoints> land_mask_from_fraction(const std::string& file, int slot) {
  const std::string head = "*** Error: land mask file " + file + " of slot " + std::to_string(slot) + ": ";
  require_regular_file(file, "*** Error: land mask file " + file + " of slot " + std::to_string(slot));
  OpenFile f;
  if (const int st = nc_open(file.c_str(), NC_NOWRITE, &f.ncid); st != NC_NOERR) {
    // Reset so the guard cannot close whatever id the failed open may have left.
    f.ncid = -1;
    throw Fatal({"", head + "cannot be opened: " + nc_strerror(st)});
  }
  std::string seen;
  const std::string var = fraction_variable(f.ncid, seen);
  if (var.empty()) {
    throw Fatal({"", head + "no variable \"sftlf\" and not one data variable to take for it (" +
                         (seen.empty() ? std::string("none") : seen) + ")"});
  }
  CfFieldReader reader(f.ncid, file);
  CfFieldRequest q;
  q.variable = var;
  CfFieldResult got = reader.read(q);
  if (!got.units) throw Fatal({"", head + "variable \"" + shown_text(var) + "\" has no units (a land-area fraction in % or 1)"});
  std::string note;
  const UnitsChange c = land_fraction_change(*got.units, got.largest, note);
  if (!c.ok()) throw Fatal({"", head + "variable \"" + shown_text(var) + "\": " + c.fault});
  if (!note.empty()) {
    listing_line(" *** Warning: land mask file " + file + " of slot " + std::to_string(slot) + ": variable \"" + shown_text(var) +
                 "\" " + note);
  }
  apply_units_change(c, got.field.data(), got.field.size(), kMissing);
  std::array<std::int32_t, kStdPoints> codes{};
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const double v = got.field[k];
    // Example: 0.5 gives 1 and 0.49 gives 0; with the 1e-9 tolerance, 0.4999999995 also counts as
    // land.
    codes[k] = v == kMissing ? -1 : v >= 0.5 - 1e-9 ? 1 : 0;  // 50 % after the average is land
  }
  return codes;
}

}  // namespace vantor
