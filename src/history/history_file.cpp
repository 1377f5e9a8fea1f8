// readfile: naming, conversion, opening and the header of a run's history file.
#include "history/history_file.h"

#include <netcdf.h>
#include <netcdf_mem.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <cstring>
#include <utility>
#include <vector>

#include "history/cf_placement.h"
#include "history/cf_time.h"
#include "history/classic_extent.h"
#include "history/coordinate_source.h"
#include "history/file_checks.h"
#include "history/land_fraction_mask.h"
#include "history/model_form_source.h"
#include "history/time_axis.h"
#include "text/fatal.h"
#include "text/number_format.h"
#include "text/shown_text.h"

extern char** environ;

namespace vantor {

namespace {

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Closes a netCDF file when a header check fails half way.
struct CloseOnThrow {
  OpenHistory& e;
  bool armed = true;
  ~CloseOnThrow() {
    if (armed && e.ncid >= 0) {
      nc_close(e.ncid);
      e.ncid = -1;
    }
  }
};

// Land-sea code of a mask value: rounded, halves away from zero; 3 or more gives 0.
std::int32_t mask_code(float v) {
  const double d = v;
  if (!(d < 2.5)) return 0;  // 3 or more after rounding, or not a number
  if (d < -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(round_half_away(d));
}

// A text attribute of a variable (of type text, or one netCDF-4 string),
// trailing NULs and blanks cut off.
struct TextAttribute {
  bool present = false;  // the variable has the attribute
  bool text = false;     // ... and it is text
  std::string value;
};

TextAttribute text_attribute(int ncid, int vid, const char* name) {
  TextAttribute a;
  nc_type type = NC_NAT;
  size_t len = 0;
  if (nc_inq_att(ncid, vid, name, &type, &len) != NC_NOERR) return a;
  a.present = true;
  if (type == NC_CHAR) {
    a.value.assign(len, ' ');
    a.text = len == 0 || nc_get_att_text(ncid, vid, name, a.value.data()) == NC_NOERR;
  } else if (type == NC_STRING && len == 1) {
    char* str = nullptr;
    a.text = nc_get_att_string(ncid, vid, name, &str) == NC_NOERR && str;
    if (a.text) a.value = str;
    if (str) nc_free_string(1, &str);
  }
  if (!a.text) a.value.clear();
  while (!a.value.empty() && (a.value.back() == '\0' || a.value.back() == ' ')) a.value.pop_back();
  return a;
}

// What a file holds at its root, for a message: its dimensions with their
// lengths, and its groups when it has any.
std::string layout_of(int ncid) {
  std::string text;
  int ndims = 0;
  if (nc_inq_ndims(ncid, &ndims) == NC_NOERR && ndims > 0) {
    std::vector<int> ids(static_cast<std::size_t>(ndims));
    if (nc_inq_dimids(ncid, &ndims, ids.data(), 0) == NC_NOERR) {
      text = "its dimensions:";
      for (int k = 0; k < ndims; ++k) {
        char name[NC_MAX_NAME + 1] = {};
        size_t len = 0;
        if (nc_inq_dim(ncid, ids[static_cast<std::size_t>(k)], name, &len) != NC_NOERR) continue;
        text += (k ? ", " : " ") + std::string(name) + " " + fmt_free(static_cast<long long>(len));
      }
    }
  } else {
    text = "no dimensions";
  }
  int ngroups = 0;
  if (nc_inq_grps(ncid, &ngroups, nullptr) == NC_NOERR && ngroups > 0) {
    std::vector<int> ids(static_cast<std::size_t>(ngroups));
    if (nc_inq_grps(ncid, &ngroups, ids.data()) == NC_NOERR) {
      text += "; its groups:";
      for (int k = 0; k < ngroups; ++k) {
        char name[NC_MAX_NAME + 1] = {};
        if (nc_inq_grpname(ids[static_cast<std::size_t>(k)], name) != NC_NOERR) continue;
        text += (k ? ", " : " ") + std::string(name);
      }
    }
  }
  return text;
}

// Whether the file (or group) `ncid` is in the model's own form: dimensions
// lon, lat and time; longitude and latitude coordinates, where it has them,
// equal to the grid catalogue's for their sizes and then beside the model's
// land-sea mask, a variable "LMASK" (the land-surface model) or "ORO" (the
// atmosphere model) over (..., lat, lon); time in days, in the model's
// calendar of 365 days when the file names one. Such a file is read by
// index, as the model writes it; any other by its coordinates. A file of
// another program on a grid the model could have written (regular, half a
// cell east of 0, or Gaussian) carries no such mask: it keeps every rule of
// its attributes.
bool in_model_form(int ncid) {
  int dlon = -1, dlat = -1, dtim = -1;
  if (nc_inq_dimid(ncid, "lon", &dlon) != NC_NOERR || nc_inq_dimid(ncid, "lat", &dlat) != NC_NOERR ||
      nc_inq_dimid(ncid, "time", &dtim) != NC_NOERR) {
    return false;
  }
  // The model writes no groups: a group that takes its dimensions from an
  // enclosing group is another program's.
  int nown = 0;
  if (nc_inq_dimids(ncid, &nown, nullptr, 0) != NC_NOERR) return false;
  std::vector<int> own(static_cast<std::size_t>(nown));
  if (nown > 0 && nc_inq_dimids(ncid, &nown, own.data(), 0) != NC_NOERR) return false;
  for (int d : {dlon, dlat, dtim}) {
    if (std::find(own.begin(), own.end(), d) == own.end()) return false;
  }
  // The mask the model writes into every history file, over its horizontal grid.
  auto model_mask = [&](const char* name) {
    int vid = -1, nd = 0;
    if (nc_inq_varid(ncid, name, &vid) != NC_NOERR || nc_inq_varndims(ncid, vid, &nd) != NC_NOERR || nd < 2 ||
        nd > 4) {
      return false;
    }
    int dims[4] = {-1, -1, -1, -1};
    return nc_inq_vardimid(ncid, vid, dims) == NC_NOERR && dims[nd - 2] == dlat && dims[nd - 1] == dlon;
  };
  // A coordinate variable over its dimension that agrees with `same`, or none at all.
  auto agrees = [&](const char* name, int did, bool (*same)(std::span<const double>)) {
    int vid = -1, nd = 0, d0 = -1;
    size_t len = 0;
    if (nc_inq_varid(ncid, name, &vid) != NC_NOERR) return true;
    if (nc_inq_varndims(ncid, vid, &nd) != NC_NOERR || nd != 1 || nc_inq_vardimid(ncid, vid, &d0) != NC_NOERR ||
        d0 != did || nc_inq_dimlen(ncid, did, &len) != NC_NOERR) {
      return false;
    }
    if (len == 0) return true;
    std::vector<double> v(len);
    return nc_get_var_double(ncid, vid, v.data()) == NC_NOERR && same(v);
  };
  if (!agrees("lon", dlon, catalogue_longitudes) || !agrees("lat", dlat, catalogue_latitudes)) return false;
  // A file that gives its coordinates is the model's only when it holds the model's mask.
  int vid = -1;
  const bool coordinates =
      nc_inq_varid(ncid, "lon", &vid) == NC_NOERR || nc_inq_varid(ncid, "lat", &vid) == NC_NOERR;
  if (coordinates && !model_mask("LMASK") && !model_mask("ORO")) return false;
  int vtim = -1;
  if (nc_inq_varid(ncid, "time", &vtim) != NC_NOERR) return true;  // refused by the header check, as before
  const TextAttribute units = text_attribute(ncid, vtim, "units");
  if (!units.present) return true;
  std::string u = units.value;
  for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto first = u.find_first_not_of(' ');
  if (first == std::string::npos || u.compare(first, 3, "day") != 0) return false;
  // The model's years have 365 days; a file dated in another calendar is not its own.
  const TextAttribute calendar = text_attribute(ncid, vtim, "calendar");
  if (!calendar.present) return true;
  const CalendarRead read = read_calendar(calendar.value);
  return read.fault.empty() && read.calendar == Calendar::noleap;
}

// The file's title, printable characters only; none when it has no text title.
bool read_title(int ncid, Title80& title) {
  const TextAttribute a = text_attribute(ncid, NC_GLOBAL, "title");
  if (!a.text) return false;
  title = a.value;
  for (char& c : title.span()) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) c = ' ';
  }
  return true;
}

}  // namespace

HistoryFileAccess::HistoryFileAccess(const RunCatalogue& cat)
    : cat_(cat), ALEV4(kMaxSamples), ATIM4(kMaxSamples), VAR4(kStdPoints), TBND4(2 * kMaxSamples) {}

const OpenHistory& HistoryFileAccess::readfile(int irun) {
  if (!RunCatalogue::valid_slot(irun)) {
    throw Fatal({"", "*** Error: history read of run " + fmt_free(irun) + ": not a run-catalogue slot (1..100)"});
  }
  // A run of many files: every file its pattern names.
  if (const std::string& pattern = cat_.run_options(irun).files; !pattern.empty()) {
    OpenHistory& e = open_run(irun, pattern);
    pool_.touch(e);
    current_ = &e;
    return e;
  }
  const Path240& path = cat_.slot(irun);
  if (path.blank()) {
    throw Fatal({"", "*** Error: history read of run " + fmt_free(irun) + ": catalogue slot " + fmt_free(irun) +
                         " is empty (no path in the run catalogue or vantor.site)"});
  }
  // "PATH#/GROUP": the variables of one group of the file PATH.nc.
  std::string b = path.str(), group;
  if (const auto hash = b.find('#'); hash != std::string::npos) {
    group = b.substr(hash + 1);
    b.erase(hash);
  }
  FILE0 = b + ".nc";
  const std::string shown = group.empty() ? FILE0 : FILE0 + "#" + group;
  OpenHistory* e = pool_.find(irun, shown);
  if (!e) {
    bool converted = false;
    const bool in_memory = !memory_file_.empty() && FILE0 == memory_file_;
    if (!in_memory && !file_exists(FILE0)) {
      FILE1 = b;
      if (!file_exists(FILE1)) throw Fatal({"", "*** Error: history file " + FILE1 + "[.nc] not found"});
      require_regular_file(FILE1, "*** Error: history file " + FILE1);
      run_converter();
      converted = true;
    }
    // Neither a FIFO (whose open would wait for a writer) nor a file changed
    // since this run first opened it.
    if (!in_memory) {
      require_regular_file(FILE0, "*** Error: history file " + FILE0);
      pool_.stamps().opened(FILE0, "*** Error: history file " + FILE0);
    }
    e = &pool_.take();
    if (e == current_) current_ = nullptr;  // the entry is about to hold another file
    e->slot = irun;
    e->file = shown;
    // The library reads zeros past the end of a classic-format file without
    // an error and trips over a type the format does not know: a file cut
    // short or with such a header is refused before the library opens it.
    try {
      if (in_memory) {
        check_classic_extent(FILE0, memory_bytes_);
      } else {
        check_classic_extent(FILE0);
      }
    } catch (...) {
      e->ncid = -1;
      pool_.release(*e);
      throw;
    }
    // The library only reads a block opened without NC_WRITE.
    const int status =
        in_memory ? nc_open_mem(FILE0.c_str(), NC_NOWRITE, memory_bytes_.size(),
                                const_cast<std::uint8_t*>(memory_bytes_.data()), &e->ncid)
                  : nc_open(FILE0.c_str(), NC_NOWRITE, &e->ncid);
    if (status != NC_NOERR) {
      e->ncid = -1;
      pool_.release(*e);
      std::string line = "*** Error: history file " + FILE0 + " cannot be opened";
      if (converted) line += " after conversion";
      line += ": ";
      line += nc_strerror(status);
      std::vector<std::string> lines{"", line};
      if (converted && !spawn_error_.empty()) lines.push_back(spawn_error_);
      throw Fatal(lines);
    }
    ++opens_;
    e->data = e->ncid;
    if (!group.empty()) {
      const int st = nc_inq_grp_full_ncid(e->ncid, group.c_str(), &e->data);
      if (st != NC_NOERR) {
        const std::string layout = layout_of(e->ncid);
        pool_.release(*e);
        throw Fatal({"", "*** Error: history file " + FILE0 + ": no group \"" + shown_text(group) + "\" (" + layout + ")"});
      }
    }
    try {
      read_header(*e);
    } catch (...) {
      pool_.release(*e);
      throw;
    }
  }
  pool_.touch(*e);
  current_ = e;
  return *e;
}

bool HistoryFileAccess::opens_without_conversion(int irun) const {
  if (!RunCatalogue::valid_slot(irun)) return false;
  const Path240& path = cat_.slot(irun);
  if (path.blank()) return !cat_.run_options(irun).files.empty();
  std::string b = path.str();
  if (const auto hash = b.find('#'); hash != std::string::npos) b.erase(hash);
  const std::string nc = b + ".nc";
  return (!memory_file_.empty() && nc == memory_file_) || file_exists(nc);
}

OpenHistory& HistoryFileAccess::open_run(int irun, const std::string& pattern) {
  FILE0 = pattern;
  if (OpenHistory* open = pool_.find(irun, pattern)) return *open;
  std::unique_ptr<CfRunReader> run = CfRunReader::of_files(pattern);
  // The run's land mask, when its slot names a land-area-fraction file.
  const std::string& mask_file = cat_.run_options(irun).mask;
  std::optional<std::array<std::int32_t, kStdPoints>> mask;
  if (!mask_file.empty()) mask = land_mask_from_fraction(mask_file, irun);
  OpenHistory& e = pool_.take();
  if (&e == current_) current_ = nullptr;  // the entry is about to hold another run
  e.slot = irun;
  e.file = pattern;
  e.ncid = e.data = -1;
  e.cf = std::move(run);
  opens_ += static_cast<long>(e.cf->files().size());
  // The run's title is its first file's; the files of its description are
  // those each read takes values from.
  e.description = SourceDescription();
  read_title(e.cf->first_file_ncid(), e.description.title);
  const std::vector<std::string> names = e.cf->variables();
  e.description.model_kind = std::find(names.begin(), names.end(), "LMASK") != names.end() ? "SRF" : "CCM";
  e.description.calendar_periods = true;
  e.codes = mask ? std::make_shared<const StdMask>(*mask) : nullptr;
  e.nlon = kStdLon;
  e.nlat = kStdLat;
  e.time_fault.clear();
  e.source = std::make_unique<CoordinateSource>(e, cat_);
  return e;
}

void HistoryFileAccess::read_from_memory(std::string file, std::span<const std::uint8_t> bytes) {
  memory_file_ = std::move(file);
  memory_bytes_ = bytes;
}

void HistoryFileAccess::run_converter() {
  CMD_ = {cat_.site.converter(), "-file", "-nostat", "-noucase", FILE1};
  std::vector<char*> argv;
  for (auto& a : CMD_) argv.push_back(a.data());
  argv.push_back(nullptr);
  spawn_error_.clear();
  std::fflush(stdout);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, CMD_[0].c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    spawn_error_ = "*** converter " + CMD_[0] + " could not be started: " + std::strerror(rc);
    return;
  }
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
}

void HistoryFileAccess::read_header(OpenHistory& e) {
  const int ncid = e.data;
  e.description = SourceDescription();
  e.description.read_from(e.file);
  // The test below reads the lon and lat coordinates: not longer than any grid read.
  if (std::string fault = grid_dimension_fault(ncid, e.file); !fault.empty()) throw Fatal({"", fault});
  if (!in_model_form(ncid)) {
    read_foreign_header(e);
    return;
  }
  auto fail = [&](const std::string& what, int status) {
    std::string line = "*** Error: history file " + e.file + ": " + what;
    if (status != NC_NOERR) {
      line += ": ";
      line += nc_strerror(status);
    }
    throw Fatal({"", line});
  };
  auto dim = [&](const char* name, int& id, size_t& len) {
    int st = nc_inq_dimid(ncid, name, &id);
    if (st == NC_EBADDIM) {
      fail(std::string("no dimension \"") + name + "\" (" + layout_of(ncid) +
               "); only files with the dimensions lon, lat[, lev] and time are read",
           NC_NOERR);
    }
    if (st == NC_NOERR) st = nc_inq_dimlen(ncid, id, &len);
    if (st != NC_NOERR) fail(std::string("dimension \"") + name + "\"", st);
  };
  // A one-dimensional single-precision coordinate variable over dimension `did`.
  auto coordinate = [&](const char* name, int did, size_t len, float* out) {
    int vid = 0, nd = 0, d0 = -1;
    int st = nc_inq_varid(ncid, name, &vid);
    if (st == NC_NOERR) st = nc_inq_varndims(ncid, vid, &nd);
    if (st == NC_NOERR && nd != 1) fail(std::string("variable \"") + name + "\" is not one-dimensional", NC_NOERR);
    if (st == NC_NOERR) st = nc_inq_vardimid(ncid, vid, &d0);
    if (st == NC_NOERR && d0 != did) fail(std::string("variable \"") + name + "\" is not over its dimension", NC_NOERR);
    if (st == NC_NOERR && len > 0) st = nc_get_var_float(ncid, vid, out);
    if (st != NC_NOERR) fail(std::string("variable \"") + name + "\"", st);
  };
  CloseOnThrow guard{e};


  int dlon = 0, dlat = 0, dlev = 0, dtim = 0;
  size_t lon = 0, lat = 0, lev = 0, tim = 0;
  dim("lon", dlon, lon);
  dim("lat", dlat, lat);
  const bool narrow = lon < 96;
  if (lon < 1 || lat < 1 || lon > static_cast<size_t>(kMaxHistLon) || lat > static_cast<size_t>(kMaxHistLat) ||
      (narrow && lat > static_cast<size_t>(kMaxNarrowLat))) {
    const std::string what = "grid " + fmt_free(static_cast<long long>(lon)) + " x " +
                             fmt_free(static_cast<long long>(lat));
    fail(what + " is empty or beyond the largest grids (720 x 360; 95 x 90 with fewer than 96 longitudes)",
         NC_NOERR);
  }
  e.nlon = static_cast<int>(lon);
  e.nlat = static_cast<int>(lat);

  // Levels.
  if (nc_inq_dimid(ncid, "lev", &dlev) == NC_NOERR) {
    const int st = nc_inq_dimlen(ncid, dlev, &lev);
    if (st != NC_NOERR) fail("dimension \"lev\"", st);
    if (lev > static_cast<size_t>(kMaxLevels)) fail("more than 100 levels", NC_NOERR);
    coordinate("lev", dlev, lev, ALEV4.data());
  }
  // The title shows 1000 x the level coordinate; a single level shows 1000 whatever its value.
  std::vector<double>& levels = e.description.level_values;
  if (lev > 1) {
    for (size_t k = 0; k < lev; ++k) levels.push_back(static_cast<double>(ALEV4[k]) * 1000.0);
  }

  // Time samples and their bounds: the bounds the file names for "time", else
  // the midpoints between neighbours with the ends mirrored.
  dim("time", dtim, tim);
  if (tim == 0) fail("no time samples", NC_NOERR);
  if (tim > static_cast<size_t>(kMaxSamples)) fail("more than 1000 time samples", NC_NOERR);
  coordinate("time", dtim, tim, ATIM4.data());
  const int n = static_cast<int>(tim);
  e.description.sample_begin.assign(tim, 0.0);
  e.description.sample_end.assign(tim, 0.0);
  auto t = [&](int k) { return static_cast<double>(ATIM4[static_cast<size_t>(k - 1)]); };
  auto beg = [&](int k) -> double& { return e.description.sample_begin[static_cast<size_t>(k - 1)]; };
  auto end = [&](int k) -> double& { return e.description.sample_end[static_cast<size_t>(k - 1)]; };
  int vtim = 0;
  nc_inq_varid(ncid, "time", &vtim);  // found by coordinate() above
  bool has_bounds = false;
  e.time_fault = read_time_bounds(ncid, vtim, dtim, n, has_bounds);
  if (has_bounds && e.time_fault.empty()) {
    for (int k = 1; k <= n; ++k) {
      beg(k) = TBND4[static_cast<size_t>(2 * k - 2)];
      end(k) = TBND4[static_cast<size_t>(2 * k - 1)];
    }
  } else if (n == 1) {
    beg(1) = t(1) - 0.5;
    end(1) = t(1) + 0.5;
  } else {
    beg(1) = 1.5 * t(1) - 0.5 * t(2);
    for (int k = 2; k <= n; ++k) beg(k) = 0.5 * (t(k - 1) + t(k));
    for (int k = 1; k <= n - 1; ++k) end(k) = 0.5 * (t(k) + t(k + 1));
    end(n) = 1.5 * t(n) - 0.5 * t(n - 1);
  }
  // Samples are weighed by their lengths: a fault is kept here and reported
  // where weights are formed. With bounds the time values weigh nothing.
  if (!has_bounds) e.time_fault = time_axis_fault(ATIM4.data(), n);
  if (!e.time_fault.empty()) e.time_fault = "*** Error: history file " + e.file + ": " + e.time_fault;

  read_title(ncid, e.description.title);

  // The land-sea mask of the standard grid: "LMASK" (land-surface model) or "ORO" (atmosphere model).
  // The model kind follows from the file itself on every grid: the
  // land-surface model's files carry "LMASK".
  int lmask_id = 0;
  const bool has_lmask = nc_inq_varid(ncid, "LMASK", &lmask_id) == NC_NOERR;
  e.description.model_kind = has_lmask ? "SRF" : "CCM";
  e.codes = nullptr;
  if (e.nlon == kStdLon && e.nlat == kStdLat) {
    int vid = lmask_id;
    if (!has_lmask) {
      const int st = nc_inq_varid(ncid, "ORO", &vid);
      if (st != NC_NOERR) fail("neither \"LMASK\" nor \"ORO\"", st);
    }
    int nd = 0;
    int st = nc_inq_varndims(ncid, vid, &nd);
    if (st != NC_NOERR) fail("land-sea mask", st);
    if (nd < 2 || nd > 4) fail("land-sea mask is not a horizontal field", NC_NOERR);
    size_t start[4] = {0, 0, 0, 0}, count[4] = {1, 1, 1, 1};
    count[nd - 2] = static_cast<size_t>(kStdLat);
    count[nd - 1] = static_cast<size_t>(kStdLon);
    st = nc_get_vara_float(ncid, vid, start, count, VAR4.data());
    if (st != NC_NOERR) fail("land-sea mask", st);
    auto codes = std::make_shared<StdMask>();
    for (int p = 0; p < kStdPoints; ++p) (*codes)[static_cast<size_t>(p)] = mask_code(VAR4[static_cast<size_t>(p)]);
    e.codes = std::move(codes);
  }
  e.source = std::make_unique<ModelFormSource>(e);
  guard.armed = false;
}

void HistoryFileAccess::read_foreign_header(OpenHistory& e) {
  CloseOnThrow guard{e};
  const int ncid = e.data;
  int nvars = 0, ngroups = 0;
  int st = nc_inq_nvars(ncid, &nvars);
  if (st != NC_NOERR) throw Fatal({"", "*** Error: history file " + e.file + ": " + nc_strerror(st)});
  // Data: a variable other than a coordinate variable (one dimension of its own name).
  int data = 0;
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1] = {}, dname[NC_MAX_NAME + 1] = {};
    int nd = 0, d0 = -1;
    if (nc_inq_varname(ncid, v, name) != NC_NOERR || nc_inq_varndims(ncid, v, &nd) != NC_NOERR) continue;
    if (nd == 1 && nc_inq_vardimid(ncid, v, &d0) == NC_NOERR && nc_inq_dimname(ncid, d0, dname) == NC_NOERR &&
        std::string_view(name) == dname) {
      continue;
    }
    ++data;
  }
  if (data == 0) {
    const bool groups = nc_inq_grps(ncid, &ngroups, nullptr) == NC_NOERR && ngroups > 0;
    throw Fatal({"", "*** Error: history file " + e.file + ": no data variables (" + layout_of(ncid) + ")" +
                         (groups ? "; name the group to read as PATH#/GROUP in the run catalogue or vantor.site"
                                 : "")});
  }
  e.cf = CfRunReader::of_file(ncid, e.file);
  if (!read_title(ncid, e.description.title) && ncid != e.ncid) read_title(e.ncid, e.description.title);
  int lmask = 0;
  e.description.model_kind = nc_inq_varid(ncid, "LMASK", &lmask) == NC_NOERR ? "SRF" : "CCM";
  // Levels and samples are those of the variable read; periods are calendar months.
  e.description.calendar_periods = true;
  e.nlon = kStdLon;
  e.nlat = kStdLat;
  e.time_fault.clear();
  // The run's land mask, when its slot names a land-area-fraction file.
  const std::string& mask = cat_.run_options(e.slot).mask;
  e.codes = mask.empty() ? nullptr : std::make_shared<const StdMask>(land_mask_from_fraction(mask, e.slot));
  e.source = std::make_unique<CoordinateSource>(e, cat_);
  guard.armed = false;
}

std::string HistoryFileAccess::read_time_bounds(int ncid, int vtim, int dtim, int n, bool& has_bounds) {
  const TextAttribute attr = text_attribute(ncid, vtim, "bounds");
  has_bounds = attr.present;
  if (!has_bounds) return {};
  if (!attr.text) return "variable \"time\": its \"bounds\" attribute is not a variable name";
  const std::string what = "variable \"" + shown_text(attr.value) + "\" (time bounds)";
  int vid = 0, nd = 0;
  if (attr.value.empty() || nc_inq_varid(ncid, attr.value.c_str(), &vid) != NC_NOERR) {
    return "variable \"" + shown_text(attr.value) + "\" named by the \"bounds\" attribute of \"time\" is not in the file";
  }
  int st = nc_inq_varndims(ncid, vid, &nd);
  if (st != NC_NOERR) return what + ": " + nc_strerror(st);
  int dims[2] = {-1, -1};
  size_t width = 0;
  if (nd != 2 || nc_inq_vardimid(ncid, vid, dims) != NC_NOERR || dims[0] != dtim ||
      nc_inq_dimlen(ncid, dims[1], &width) != NC_NOERR || width != 2) {
    return what + " is not of shape (time, 2)";
  }
  const TextAttribute units = text_attribute(ncid, vid, "units");
  if (units.present) {
    if (!units.text) return what + " has a \"units\" attribute that is not text";
    const TextAttribute time_units = text_attribute(ncid, vtim, "units");
    if (!time_units.text || units.value != time_units.value) {
      return what + " has units \"" + shown_text(units.value) + "\", not those of \"time\" (" +
             (time_units.text ? "\"" + shown_text(time_units.value) + "\"" : std::string("none")) + ")";
    }
  }
  st = nc_get_var_double(ncid, vid, TBND4.data());
  if (st != NC_NOERR) return what + ": " + nc_strerror(st);
  const std::string fault = time_bounds_fault(TBND4.data(), n);
  return fault.empty() ? fault : what + ": " + fault;
}

Title80 HistoryFileAccess::title() const {
  Title80 t;
  if (current_) t = current_->description.title;
  return t;
}

void HistoryFileAccess::close_all() {
  pool_.close_all();
  current_ = nullptr;
}

}  // namespace vantor
