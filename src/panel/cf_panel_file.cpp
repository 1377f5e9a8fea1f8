// Writing the netCDF twin of the plot file, one panel at a time.
#include "panel/cf_panel_file.h"

#include <netcdf.h>

#include <cmath>
#include <cerrno>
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

std::string axis_name(const char* axis, int n, int standard) {
  return n == standard ? std::string(axis) : std::string(axis) + std::to_string(n);
}

}  // namespace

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

  const int dims[2] = {lat_dim(p.nlat), lon_dim(p.nlon)};
  const int var = def_var(name, 2, dims);
  const std::string_view units = trimmed(p.units_markup);
  const auto ud = units.empty() ? std::nullopt : udunits_of_markup(units);
  auto describe = [&](int v, std::string_view long_name) {
    put_text(v, "long_name", long_name);
    if (ud) put_text(v, "units", *ud);
    // Kept as written; not under a name beginning "units", which cdo 2.1
    // takes for a units attribute and then fails to find.
    else if (!units.empty()) put_text(v, "markup_units", units);
  };
  describe(var, trimmed(p.title));
  put_text(var, "cell_methods", "time: mean");
  if (!p.comment.empty()) put_text(var, "comment", p.comment);
  put_ints(var, "run", p.run);
  put_ints(var, "period", p.period);
  put_ints(var, "level", p.level);
  put_text(var, "names", p.names);
  put_text(var, "expression", trimmed(p.expression));
  if (!trimmed(p.area_means).empty()) put_text(var, "area_means", trimmed(p.area_means));
  if (!trimmed(p.statistics).empty()) put_text(var, "statistics", trimmed(p.statistics));

  static constexpr const char* kZonalKind[3] = {"all", "land", "ocean"};
  int zvars[3] = {-1, -1, -1};
  if (p.zonal) {
    for (int c = 0; c < 3; ++c) {
      zvars[c] = def_var(name + "_zonal_" + kZonalKind[c], 1, &dims[0]);
      describe(zvars[c], "zonal mean over " + std::string(c == 0 ? "all points" : c == 1 ? "land points" : "ocean points") +
                             ": " + std::string(trimmed(p.title)));
      put_text(zvars[c], "cell_methods", c == 0 ? "time: mean lon: mean" : c == 1 ? "time: mean lon: mean where land"
                                                                                  : "time: mean lon: mean where sea");
      if (c == 0) put_text(zvars[c], "comment", "the row sum divided by the number of longitudes: points without a value count as zero");
    }
  }

  const std::size_t n = static_cast<std::size_t>(p.nlon) * static_cast<std::size_t>(p.nlat);
  buf_.resize(n);
  const MissingTest missing(p.read_name);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = p.arr[i];
    const bool none = p.iarr[i] == kBlankedPoint || v == p.vmiss || missing(v);
    buf_[i] = none ? kFill : v;
  }
  spill(var, buf_.data(), n);
  vars_.push_back(name);
  if (p.zonal) {
    for (int c = 0; c < 3; ++c) {
      const auto& col = (*p.zonal)[static_cast<std::size_t>(c)];
      buf_.assign(col.begin(), col.begin() + p.nlat);
      for (double& v : buf_) {
        if (!std::isfinite(v) || (c > 0 && v == kZonalNoneFlag)) v = kFill;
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
