// Writing the netCDF twin of the plot file, one panel at a time.
#include "panel/cf_panel_file.h"

#include <netcdf.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/missing_flags.h"
#include "history/grid_catalogue.h"
#include "panel/udunits_markup.h"
#include "text/arrays.h"
#include "text/fatal.h"
#include "text/fixed_text.h"
#include "text/new_file.h"
#include "text/text_file.h"

namespace vantor {

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;

// Month names as the period labels write them, three characters each.
constexpr std::string_view kMonthNames = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
// The months of the model's year of 365 days, the year its monthly records
// and the climatologies (whose samples are these months) count in.
constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Times count days of that calendar from the start of a nominal year 1.
constexpr const char* kTimeUnits = "days since 0001-01-01 00:00:00";
constexpr const char* kCalendar = "noleap";

std::string axis_name(const char* axis, int n, int standard) {
  return n == standard ? std::string(axis) : std::string(axis) + std::to_string(n);
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The level of the panel's (first) line: for a significance test, its level in percent.
int first_level(const CfPanel& p) { return p.level.empty() ? 0 : p.level.front(); }

// Significance levels at which the test keeps the difference of the means.
bool keeps_difference(int level) { return level == 0 || level == 2 || level == 5 || level == 10; }

// What the field is, beside its period mean: the panel's kind, which of its
// names it is, and how this model counts degrees Celsius.
std::vector<std::string> comment_parts(const CfPanel& p, std::string_view units) {
  std::vector<std::string> parts;
  switch (p.kind) {
    case CfKind::field:
      break;
    case CfKind::ensemble_mean:
      parts.emplace_back("mean of the members of the ensemble");
      break;
    case CfKind::ensemble_sd:
      parts.emplace_back(
          "standard deviation across the members of the ensemble about their mean, in the population form: "
          "the squared deviations summed and divided by n, the number of members (not n - 1)");
      break;
    case CfKind::significance: {
      const int level = first_level(p);
      std::string t =
          "two-ensemble significance test (Student's t, 2n - 2 degrees of freedom for n members) of "
          "the ensemble ten slots higher against this ensemble: ";
      if (level == 0) {
        t += "the difference of the ensemble means (higher minus this) at every point";
      } else if (keeps_difference(level)) {
        t += "the difference of the ensemble means (higher minus this) where it is significant at the " +
             std::to_string(level) + " % level, 0 elsewhere";
      } else {
        t += "the classes 2.5 (significant at 5 %), 7.5 (at 10 %), 55 (not significant)";
      }
      if (keeps_difference(level)) t += ", in the units of the tested field";
      parts.push_back(std::move(t));
      break;
    }
    case CfKind::difference:
      parts.emplace_back("difference: panel line 1 minus panel line 2");
      break;
  }
  if (p.field_count > 1 || p.field_index > 1) {
    parts.push_back("field " + std::to_string(p.field_index) + " of the panel (" + std::string(p.field_name) +
                    "); the plotted quantity is the expression over the names");
  }
  if (units == "degC") {
    parts.emplace_back(
        "degrees Celsius as this model counts them: kelvin minus 273.16 (SI: 273.15), so a temperature "
        "converted from kelvin reads 0.01 below SI degrees Celsius; differences of temperatures are alike on "
        "both scales");
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const auto& s : parts) {
    if (!out.empty()) out += sep;
    out += s;
  }
  return out;
}

}  // namespace

std::optional<CfPeriod> cf_period_of_label(std::string_view label) {
  label = trimmed(label);
  constexpr std::string_view kMon = "mon: ";
  if (label.substr(0, kMon.size()) != kMon) return std::nullopt;
  const std::string_view w = label.substr(kMon.size());
  if (w == "ANNUAL") return CfPeriod{1, 12};
  if (w.size() != 3) return std::nullopt;
  for (int m = 1; m <= 12; ++m) {
    if (w == kMonthNames.substr(static_cast<std::size_t>(3 * (m - 1)), 3)) return CfPeriod{m, 1};
  }
  // A season: the initials of three months in a row, over the turn of the year too.
  for (int m = 1; m <= 12; ++m) {
    bool same = true;
    for (int k = 0; k < 3; ++k)
      same = same && w[static_cast<std::size_t>(k)] == kMonthNames[static_cast<std::size_t>(3 * ((m - 1 + k) % 12))];
    if (same) return CfPeriod{m, 3};
  }
  return std::nullopt;
}

CfPanelFile::CfPanelFile(std::string path) : path_(std::move(path)) {}

CfPanelFile::~CfPanelFile() { abandon(); }

void CfPanelFile::check(int status, std::string_view what) const {
  if (status == NC_NOERR) return;
  throw Fatal(" *** Error: cannot write " + path_ + " (" + std::string(what) + "): " + nc_strerror(status));
}

void CfPanelFile::spill(int var, const double* v, std::size_t n) {
  if (std::fwrite(v, sizeof(double), n, spill_) != n) {
    throw Fatal(" *** Error: cannot write " + path_ + " (scratch file of its values): " + std::strerror(errno));
  }
  spilled_.emplace_back(var, n);
}

void CfPanelFile::put_text(int var, const char* att, std::string_view text) {
  check(nc_put_att_text(ncid_, var, att, text.size(), text.data()), att);
}

void CfPanelFile::put_ints(int var, const char* att, const std::vector<int>& v) {
  check(nc_put_att_int(ncid_, var, att, NC_INT, v.size(), v.data()), att);
}

void CfPanelFile::create(std::string_view source, std::string_view history) {
  abandon();
  check_replaceable(path_);
  const std::string tmp = temp_path();
  make_room(tmp);
  // The scratch file loses its name as soon as it is open: nothing is left
  // of it however the run ends. Both are created as new files: a link planted
  // at either name is never written through.
  const std::string scratch = tmp + ".values";
  spill_ = stream_of(unnamed_scratch(scratch), "w+b");
  if (!spill_) throw Fatal(" *** Error: cannot write " + path_ + " (scratch file " + scratch + "): " + std::strerror(errno));
  int id = -1;
  // The classic format with 64-bit offsets: every netCDF reader takes it.
  if (const int st = nc_create(tmp.c_str(), NC_NOCLOBBER | NC_64BIT_OFFSET, &id); st != NC_NOERR) {
    abandon();
    // Unless something took the name meanwhile, the file is ours: it goes.
    if (st != NC_EEXIST) std::remove(tmp.c_str());
    check(st, "create " + tmp);
  }
  ncid_ = id;
  try {
    int old = 0;
    check(nc_set_fill(ncid_, NC_NOFILL, &old), "fill mode");
    put_text(NC_GLOBAL, "Conventions", "CF-1.8");
    put_text(NC_GLOBAL, "title", "vantor plot panels: the fields of data_gcm");
    put_text(NC_GLOBAL, "source", source);
    put_text(NC_GLOBAL, "history", history);
    check(nc_def_dim(ncid_, "bnds", 2, &bnds_dim_), "bnds");
  } catch (...) {
    abandon();
    throw;
  }
}

void CfPanelFile::start_page() { page_pending_ = true; }

int CfPanelFile::def_axis(const Axis& a, const std::vector<double>& centres, const std::vector<double>& bnds) {
  const std::string name = a.name;
  int dim = -1, var = -1, bvar = -1;
  check(nc_def_dim(ncid_, name.c_str(), centres.size(), &dim), name);
  check(nc_def_var(ncid_, name.c_str(), NC_DOUBLE, 1, &dim, &var), name);
  const int bd[2] = {dim, bnds_dim_};
  const std::string bname = name + "_bnds";
  check(nc_def_var(ncid_, bname.c_str(), NC_DOUBLE, 2, bd, &bvar), bname);
  put_text(var, "standard_name", a.standard_name);
  put_text(var, "long_name", a.standard_name);
  put_text(var, "units", a.units);
  put_text(var, "axis", a.axis);
  put_text(var, "bounds", bname);
  spill(var, centres.data(), centres.size());
  spill(bvar, bnds.data(), bnds.size());
  return dim;
}

int CfPanelFile::lat_dim(int nlat) {
  if (auto it = lat_dims_.find(nlat); it != lat_dims_.end()) return it->second;
  // Rows and cell edges as the overlay map makes them for the coarse side of
  // a grid pair: Gaussian latitudes (orders 40, 48, 64), edges at the mean of
  // the neighbouring rows' sines.
  std::vector<double> phi(static_cast<std::size_t>(nlat)), w(static_cast<std::size_t>(nlat)),
      s(static_cast<std::size_t>(nlat) + 1);
  grid_latitudes(nlat, phi.data(), w.data());
  coarse_lat_edges(nlat, phi.data(), s.data());
  std::vector<double> lat(phi.size()), bnds(2 * phi.size());
  for (std::size_t j = 0; j < phi.size(); ++j) {
    lat[j] = phi[j] * kDeg;
    bnds[2 * j] = std::asin(s[j]) * kDeg;
    bnds[2 * j + 1] = std::asin(s[j + 1]) * kDeg;
  }
  const int dim = def_axis({axis_name("lat", nlat, kStdLat), "latitude", "degrees_north", "Y"}, lat, bnds);
  lat_dims_[nlat] = dim;
  return dim;
}

int CfPanelFile::lon_dim(int nlon) {
  if (auto it = lon_dims_.find(nlon); it != lon_dims_.end()) return it->second;
  // Columns eastward from longitude 0, the first cell starting there: the
  // overlay map's edges 2 pi k / n, taken as 360 k / n degrees so that the
  // ends are exactly 0 and 360.
  std::vector<double> lam(static_cast<std::size_t>(nlon)), bnds(2 * lam.size());
  for (std::size_t i = 0; i < lam.size(); ++i) {
    lam[i] = 360.0 * ((static_cast<double>(i) + 0.5) / nlon);
    bnds[2 * i] = 360.0 * (static_cast<double>(i) / nlon);
    bnds[2 * i + 1] = 360.0 * (static_cast<double>(i + 1) / nlon);
  }
  const int dim = def_axis({axis_name("lon", nlon, kStdLon), "longitude", "degrees_east", "X"}, lam, bnds);
  lon_dims_[nlon] = dim;
  return dim;
}

const std::pair<int, std::string>& CfPanelFile::time_dim(const CfPeriod& period) {
  const auto key = std::make_pair(period.first_month, period.months);
  if (auto it = time_dims_.find(key); it != time_dims_.end()) return it->second;
  // Named after the period: time_jan, time_djf, time_annual.
  std::string name = "time_";
  const auto first = static_cast<std::size_t>(period.first_month - 1);
  if (period.months == 12) {
    name += "annual";
  } else if (period.months == 1) {
    for (std::size_t k = 0; k < 3; ++k) name += lower(kMonthNames[3 * first + k]);
  } else {
    for (std::size_t k = 0; k < static_cast<std::size_t>(period.months); ++k)
      name += lower(kMonthNames[3 * ((first + k) % 12)]);
  }
  // The period in a nominal year 1; a season over the turn of the year ends in year 2.
  double begin = 0.0;
  for (std::size_t m = 0; m < first; ++m) begin += kMonthDays[m];
  double end = begin;
  for (std::size_t k = 0; k < static_cast<std::size_t>(period.months); ++k) end += kMonthDays[(first + k) % 12];
  const double centre = 0.5 * (begin + end);
  const double bounds[2] = {begin, end};

  int dim = -1, var = -1, cvar = -1;
  check(nc_def_dim(ncid_, name.c_str(), 1, &dim), name);
  check(nc_def_var(ncid_, name.c_str(), NC_DOUBLE, 1, &dim, &var), name);
  const std::string cname = name + "_climatology";
  const int cd[2] = {dim, bnds_dim_};
  check(nc_def_var(ncid_, cname.c_str(), NC_DOUBLE, 2, cd, &cvar), cname);
  put_text(var, "standard_name", "time");
  put_text(var, "long_name", "time");
  put_text(var, "units", kTimeUnits);
  put_text(var, "calendar", kCalendar);
  put_text(var, "axis", "T");
  put_text(var, "climatology", cname);
  put_text(var, "comment",
           "a part of the model's 365-day year, in a nominal year 1: the panel is its mean over the years of "
           "the panel's record, which this file does not name");
  spill(var, &centre, 1);
  spill(cvar, bounds, 2);
  return time_dims_[key] = {dim, name};
}

int CfPanelFile::def_var(const std::string& name, int ndims, const int* dims) {
  int var = -1;
  check(nc_def_var(ncid_, name.c_str(), NC_DOUBLE, ndims, dims, &var), name);
  check(nc_put_att_double(ncid_, var, "_FillValue", NC_DOUBLE, 1, &kFill), name);
  return var;
}

void CfPanelFile::add(const CfPanel& p) {
  if (!is_open()) return;
  if (page_pending_) {
    ++page_;
    page_pending_ = false;
  }
  char head[32];
  std::snprintf(head, sizeof head, "p%03d_%d_", page_, p.ipan);
  std::string name = head + std::string(trimmed(p.name).empty() ? std::string_view("field") : trimmed(p.name));
  // The same name twice in one panel (or a vector panel's second half under
  // the same name) gets a count.
  if (taken_.count(name)) {
    int k = 2;
    while (taken_.count(name + "_" + std::to_string(k))) ++k;
    name += "_" + std::to_string(k);
  }
  taken_.insert(name);

  // A period mean of a part of the year carries its time, a dimension of one.
  int dims[3] = {-1, -1, -1};
  int ndims = 0;
  std::string cell_time = "time: mean";
  if (p.time) {
    const auto& [dim, t] = time_dim(*p.time);
    dims[ndims++] = dim;
    cell_time = t + ": mean within years " + t + ": mean over years";
  }
  dims[ndims++] = lat_dim(p.nlat);
  dims[ndims++] = lon_dim(p.nlon);
  const int var = def_var(name, ndims, dims);
  const std::string_view units = trimmed(p.units_markup);
  std::optional<std::string_view> ud = units.empty() ? std::nullopt : udunits_of_markup(units);
  // No units text: a number without unit, but for a test map that keeps the
  // difference of the means, whose unit is the tested field's.
  if (units.empty() && !(p.kind == CfKind::significance && keeps_difference(first_level(p)))) {
    ud = "1";
  }
  const std::vector<std::string> notes = comment_parts(p, ud.value_or(""));
  auto describe = [&](int v, std::string_view long_name, std::string_view cell_methods, std::string_view first_note) {
    put_text(v, "long_name", long_name);
    if (ud) {
      put_text(v, "units", *ud);
    } else if (!units.empty()) {
      // Kept as written; not under a name beginning "units", which cdo 2.1
      // takes for a units attribute and then fails to find.
      put_text(v, "markup_units", units);
    }
    put_text(v, "cell_methods", cell_methods);
    std::vector<std::string> all;
    if (!first_note.empty()) all.emplace_back(first_note);
    all.insert(all.end(), notes.begin(), notes.end());
    if (!all.empty()) put_text(v, "comment", joined(all, "; "));
  };
  describe(var, trimmed(p.title), cell_time, "");
  put_ints(var, "run", p.run);
  put_ints(var, "period", p.period);
  put_ints(var, "level", p.level);
  put_text(var, "names", p.names);
  put_text(var, "expression", trimmed(p.expression));
  if (!trimmed(p.area_means).empty()) put_text(var, "area_means", trimmed(p.area_means));
  if (!trimmed(p.statistics).empty()) put_text(var, "statistics", trimmed(p.statistics));
  if (!p.source_files.empty()) put_text(var, "source_files", joined(p.source_files, "\n"));

  // Zonal means lie along the latitudes: no longitude dimension, so their
  // cell_methods name the whole circle by the standard name "longitude".
  static constexpr const char* kZonalKind[3] = {"all", "land", "ocean"};
  static constexpr const char* kZonalWhere[3] = {"", " where land", " where sea"};
  static constexpr const char* kZonalPoints[3] = {"all points", "land points", "ocean points"};
  int zvars[3] = {-1, -1, -1};
  if (p.zonal) {
    for (int c = 0; c < 3; ++c) {
      zvars[c] = def_var(name + "_zonal_" + kZonalKind[c], ndims - 1, dims);
      describe(zvars[c], "zonal mean over " + std::string(kZonalPoints[c]) + ": " + std::string(trimmed(p.title)),
               cell_time + " longitude: mean" + kZonalWhere[c],
               c == 0 ? "the mean over the points of the row that hold a value: points without a value are left "
                        "out, and a row without any is _FillValue"
                      : "");
    }
  }

  const std::size_t n = static_cast<std::size_t>(p.nlon) * static_cast<std::size_t>(p.nlat);
  buf_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = p.arr[i];
    const bool none = p.iarr[i] == kBlankedPoint || v == p.vmiss || !std::isfinite(v);
    buf_[i] = none ? kFill : v;
  }
  spill(var, buf_.data(), n);
  vars_.push_back(name);
  if (p.zonal) {
    for (int c = 0; c < 3; ++c) {
      const auto& col = (*p.zonal)[static_cast<std::size_t>(c)];
      buf_.assign(col.begin(), col.begin() + p.nlat);
      for (double& v : buf_) {
        if (!std::isfinite(v) || v == kZonalNoneFlag) v = kFill;
      }
      spill(zvars[c], buf_.data(), buf_.size());
    }
  }
}

void CfPanelFile::commit(std::string_view request_text) {
  finish(request_text);
  install();
}

void CfPanelFile::finish(std::string_view request_text) {
  if (!is_open()) return;
  put_text(NC_GLOBAL, "request", request_text);
  check(nc_enddef(ncid_), "header");
  // The values, in the order they came, behind the header.
  if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) {
    throw Fatal(" *** Error: cannot write " + path_ + " (scratch file of its values): " + std::strerror(errno));
  }
  for (const auto& [var, n] : spilled_) {
    buf_.resize(n);
    if (std::fread(buf_.data(), sizeof(double), n, spill_) != n) {
      throw Fatal(" *** Error: cannot write " + path_ + " (scratch file of its values): read back short");
    }
    check(nc_put_var_double(ncid_, var, buf_.data()), "values");
  }
  const int id = ncid_;
  ncid_ = -1;
  std::fclose(spill_);
  spill_ = nullptr;
  spilled_.clear();
  const std::string tmp = temp_path();
  if (const int st = nc_close(id); st != NC_NOERR) {
    std::remove(tmp.c_str());
    check(st, "close");
  }
  finished_ = true;
  // A file for others to read: the mode the umask asks for, whatever the
  // library created it with.
  if (!set_new_file_mode(tmp)) {
    const std::string why = std::strerror(errno);
    abandon();
    throw Fatal(" *** Error: cannot write " + path_ + " (mode of " + tmp + "): " + why);
  }
}

void CfPanelFile::install() {
  if (!finished_) return;
  finished_ = false;
  const std::string tmp = temp_path();
  if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(tmp.c_str());
    throw Fatal(" *** Error: cannot rename " + tmp + " to " + path_ + ": " + why);
  }
}

void CfPanelFile::abandon() noexcept {
  if (spill_) std::fclose(spill_);
  spill_ = nullptr;
  spilled_.clear();
  if (finished_) {
    finished_ = false;
    std::remove(temp_path().c_str());
  }
  if (ncid_ < 0) return;
  nc_abort(ncid_);
  ncid_ = -1;
  std::remove(temp_path().c_str());
}

}  // namespace vantor
