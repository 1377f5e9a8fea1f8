// readfile: naming, conversion, opening and the header of a run's history file.
#include "history/history_file.h"

#include <netcdf.h>
#include <netcdf_mem.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "history/classic_extent.h"
#include "history/time_axis.h"
#include "text/fatal.h"
#include "text/number_format.h"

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

}  // namespace

HistoryFileAccess::HistoryFileAccess(const RunCatalogue& cat, GridRecord& grid)
    : cat_(cat), grid_(grid), ALEV4(kMaxSamples), ATIM4(kMaxSamples), VAR4(kStdPoints) {}

void HistoryFileAccess::readfile(int irun, LandMask& imap, int& nlon, int& nlat) {
  if (!RunCatalogue::valid_slot(irun)) {
    throw Fatal({"", "*** Error: history read of run " + fmt_free(irun) + ": not a run-catalogue slot (1..100)"});
  }
  if (LFIRST) {
    imap.fill(-1);
    LFIRST = false;
  }
  const Path240& path = cat_.slot(irun);
  if (path.blank()) {
    throw Fatal({"", "*** Error: history read of run " + fmt_free(irun) + ": catalogue slot " + fmt_free(irun) +
                         " is empty (no path in the run catalogue or vantor.site)"});
  }
  const std::string b = path.str();
  FILE0 = b + ".nc";
  OpenHistory* e = pool_.find(irun, FILE0);
  if (!e) {
    bool converted = false;
    const bool in_memory = !memory_file_.empty() && FILE0 == memory_file_;
    if (!in_memory && !file_exists(FILE0)) {
      FILE1 = b;
      if (!file_exists(FILE1)) throw Fatal({"", "*** Error: history file " + FILE1 + "[.nc] not found"});
      run_converter();
      converted = true;
    }
    e = &pool_.take();
    if (e == current_) current_ = nullptr;  // the entry is about to hold another file
    e->slot = irun;
    e->file = FILE0;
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
    try {
      read_header(*e);
    } catch (...) {
      pool_.release(*e);
      throw;
    }
  }
  pool_.touch(*e);
  apply(*e, imap, nlon, nlat);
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
  const int ncid = e.ncid;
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
    e.NLEV = static_cast<std::int32_t>(lev);
  } else {
    e.NLEV = 1;
  }
  if (e.NLEV <= 1) {
    e.ALEV[0] = 1.0;
  } else {
    for (int k = 0; k < e.NLEV; ++k) e.ALEV[static_cast<size_t>(k)] = ALEV4[static_cast<size_t>(k)];
  }

  // Time samples and their bounds: midpoints between neighbours, the ends mirrored.
  dim("time", dtim, tim);
  if (tim == 0) fail("no time samples", NC_NOERR);
  if (tim > static_cast<size_t>(kMaxSamples)) fail("more than 1000 time samples", NC_NOERR);
  coordinate("time", dtim, tim, ATIM4.data());
  const int n = static_cast<int>(tim);
  e.NTIM = n;
  auto t = [&](int k) { return static_cast<double>(ATIM4[static_cast<size_t>(k - 1)]); };
  auto beg = [&](int k) -> double& { return e.TBEG[static_cast<size_t>(k - 1)]; };
  auto end = [&](int k) -> double& { return e.TEND[static_cast<size_t>(k - 1)]; };
  if (n == 1) {
    beg(1) = t(1) - 0.5;
    end(1) = t(1) + 0.5;
  } else {
    beg(1) = 1.5 * t(1) - 0.5 * t(2);
    for (int k = 2; k <= n; ++k) beg(k) = 0.5 * (t(k - 1) + t(k));
    for (int k = 1; k <= n - 1; ++k) end(k) = 0.5 * (t(k) + t(k + 1));
    end(n) = 1.5 * t(n) - 0.5 * t(n - 1);
  }
  // Samples are weighed by their lengths: kept here, reported where weights are formed.
  e.time_fault = time_axis_fault(ATIM4.data(), n);
  if (!e.time_fault.empty()) e.time_fault = "*** Error: history file " + e.file + ": " + e.time_fault;

  // Title: printable characters only.
  nc_type type = NC_NAT;
  size_t len = 0;
  e.has_title = nc_inq_att(ncid, NC_GLOBAL, "title", &type, &len) == NC_NOERR && type == NC_CHAR;
  if (e.has_title) {
    attr_.assign(len, ' ');
    if (len > 0 && nc_get_att_text(ncid, NC_GLOBAL, "title", attr_.data()) != NC_NOERR) attr_.assign(len, ' ');
    e.title = attr_;
    for (char& c : e.title.span()) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 32 || u > 126) c = ' ';
    }
  }

  // The land-sea mask of the standard grid: "LMASK" (land-surface model) or "ORO" (atmosphere model).
  // The model kind follows from the file itself on every grid: the
  // land-surface model's files carry "LMASK".
  int lmask_id = 0;
  const bool has_lmask = nc_inq_varid(ncid, "LMASK", &lmask_id) == NC_NOERR;
  e.cmodel = has_lmask ? "SRF" : "CCM";
  e.standard = e.nlon == kStdLon && e.nlat == kStdLat;
  if (e.standard) {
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
    for (int p = 0; p < kStdPoints; ++p) e.mask[static_cast<size_t>(p)] = mask_code(VAR4[static_cast<size_t>(p)]);
  }
  guard.armed = false;
}

void HistoryFileAccess::apply(const OpenHistory& e, LandMask& imap, int& nlon, int& nlat) {
  current_ = &e;
  cnetc_.NCID = e.ncid;
  cnetc_.ISTART3[0] = cnetc_.ISTART3[1] = 1;
  cnetc_.ICOUNT3[0] = e.nlon;
  cnetc_.ICOUNT3[1] = e.nlat;
  cnetc_.ISTART4[0] = cnetc_.ISTART4[1] = 1;
  cnetc_.ICOUNT4[0] = e.nlon;
  cnetc_.ICOUNT4[1] = e.nlat;
  nlon = e.nlon;
  nlat = e.nlat;
  if (e.standard) {
    cnetc_.ISTART3[2] = 1;
    cnetc_.ICOUNT3[2] = 1;
  }
  describe(imap);
}

void HistoryFileAccess::describe(LandMask& imap) {
  if (!current_) return;
  const OpenHistory& e = *current_;
  if (e.standard) std::copy(e.mask.begin(), e.mask.end(), imap.begin());
  grid_.NLEV = e.NLEV;
  const int nlev = e.NLEV > 1 ? e.NLEV : 1;
  for (int k = 0; k < nlev; ++k) grid_.ALEV[static_cast<size_t>(k)] = e.ALEV[static_cast<size_t>(k)];
  grid_.NTIM = e.NTIM;
  for (int k = 0; k < e.NTIM; ++k) {
    grid_.TBEG[static_cast<size_t>(k)] = e.TBEG[static_cast<size_t>(k)];
    grid_.TEND[static_cast<size_t>(k)] = e.TEND[static_cast<size_t>(k)];
  }
  grid_.CMODEL = e.cmodel;
}

Title80 HistoryFileAccess::title() const {
  Title80 t;
  if (current_ && current_->has_title) t = current_->title;
  return t;
}

void HistoryFileAccess::close_all() {
  pool_.close_all();
  current_ = nullptr;
  cnetc_.NCID = 0;
}

}  // namespace vantor
