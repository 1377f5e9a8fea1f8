// readfiel2: period and season windows, units, the time-weighted mean and the standard grid.
#include "history/history_reader.h"

#include <netcdf.h>

#include <algorithm>
#include <array>

#include "core/missing_flags.h"
#include "history/cf_field_reader.h"
#include "history/cf_names.h"
#include "history/cf_run.h"
#include "history/cf_units.h"
#include "history/land_fraction_mask.h"
#include "history/unit_conversion.h"
#include "text/fatal.h"
#include "text/text_file.h"
#include "text/shown_text.h"

namespace vantor {

namespace {

constexpr std::array<std::string_view, 12> CMON{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Observed climatologies with one variable per calendar month.
bool monthly_names(const Name8& n) { return n.starts_with("SLP") || n.starts_with("SAT") || n.starts_with("PRC"); }

// v limited to lo..hi, values below lo giving lo.
int limit(int v, int lo, int hi) { return std::max(std::min(v, hi), lo); }

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

HistoryReader::HistoryReader(const RunCatalogue& cat, OverlayMap& map)
    : cat_(cat),
      map_(map),
      files_(cat),
      VAR4(kMaxHistPoints),
      ARR(kMaxHistPoints),
      SUM(kMaxHistPoints),
      WORK_(kMaxPoints) {}

HistoryReader::~HistoryReader() { close_all(); }

void HistoryReader::close_all() {
  files_.close_all();
  IFILEPREV_ = 0;
  // What was read from the closed files is not kept for the next ones.
  for (auto& e : slices_.entries) e.slot = 0;
  packings_.clear();
}

bool HistoryReader::weighs_one(int irun) const {
  const std::string_view path = cat_.slot(irun).content();
  return ends_with(path, "ISCCP_SIM") || ends_with(path, "HISTOBSA");
}

FieldValue HistoryReader::readfiel2(const FieldRead& r) {
  const int iper = r.period;
  const int irun = r.run;
  const int lev = r.level;
  Name8 curf = r.name;
  const OpenHistory& open = open_run(irun);
  // The read returns what the open file says of itself; a file read by its
  // coordinates adds the levels and samples of the variable read.
  FieldValue value;
  value.field.assign(kStdPoints, kMissing);
  value.source = open.description;
  if (open.standard) value.mask = open.mask;
  if (open.cf) return read_by_coordinates(r, open, std::move(value));
  const SourceDescription& file = open.description;

  // Samples of the period: all of them, one, or the season around one.
  const bool monthly = monthly_names(curf);
  const int ntim = file.samples();
  const int n = monthly ? 12 : ntim;
  const bool seasons = on(cat_.LSEAS3);
  long long first = 1, last = n;
  if (iper != 0 && iper <= n) {
    first = last = iper;
    if (seasons && !curf.starts_with("ISCCP")) {
      first = iper - 1ll;
      last = iper + 1ll;
    }
  }

  const int nlon = open.nlon, nlat = open.nlat;
  const int npts = nlon * nlat;
  std::fill_n(SUM.begin(), npts, 0.0);
  double s = 0.0;
  FetchStatus status = first > last ? FetchStatus::read_failed : FetchStatus::ok;
  const bool unit_weight = weighs_one(irun);
  // Sample weights are the lengths of the samples: the file's time bounds, or
  // without them the midpoints of a time axis that must be finite and
  // strictly increasing. Bounds or a time axis that cannot give them stop here.
  if (!unit_weight && !open.time_fault.empty()) throw Fatal({"", open.time_fault});
  Units30 units;
  bool has_units = false;
  for (long long p = first; p <= last; ++p) {
    const long long month = seasons ? ((p + 11) % 12) + 1 : p;  // the remainder keeps the sign of p + 11
    const int k = static_cast<int>(std::max(std::min(month, static_cast<long long>(ntim)), 1ll));
    if (monthly) {
      const std::string head(curf.sub(1, 3));
      curf = head + std::string(CMON[static_cast<std::size_t>(limit(k, 1, 12) - 1)]);
    }
    const FetchStatus got = read_sample(open, curf, k, limit(lev, 1, file.levels()), npts, units, has_units);
    if (status == FetchStatus::ok) status = got;
    const double w = unit_weight ? 1.0 : file.sample_end[static_cast<std::size_t>(k - 1)] - file.sample_begin[static_cast<std::size_t>(k - 1)];
    for (int q = 0; q < npts; ++q) SUM[static_cast<std::size_t>(q)] += w * ARR[static_cast<std::size_t>(q)];
    s += w;
  }
  if (has_units) value.units = units;

  value.status = status;
  if (status != FetchStatus::ok) {
    // No stale or partial data: the whole field is missing.
    value.count_missing();
    return value;
  }
  for (int q = 0; q < npts; ++q) SUM[static_cast<std::size_t>(q)] /= s;

  if (nlon == kStdLon && nlat == kStdLat) {
    std::copy_n(SUM.begin(), kStdPoints, value.field.begin());
  } else {
    if (nlon >= kStdLon) {
      map_.setmap(kStdLon, kStdLat, nlon, nlat, 0);
      map_.ltog(SUM.data(), WORK_.data(), 0, {kStdLon, kStdLat, nlon, nlat});
    } else {
      map_.setmap(nlon, nlat, kStdLon, kStdLat, 0);
      map_.gtol(SUM.data(), WORK_.data(), 0, {nlon, nlat, kStdLon, kStdLat});
    }
    std::copy_n(WORK_.begin(), kStdPoints, value.field.begin());
  }
  value.count_missing();
  return value;
}

const OpenHistory& HistoryReader::open_run(int irun) {
  if (irun == IFILEPREV_ && irun != 0 && files_.current()) return *files_.current();
  const OpenHistory& e = files_.readfile(irun);
  IFILEPREV_ = irun;
  return e;
}

bool HistoryReader::holds(const Name8& name, int run) {
  if (!files_.opens_without_conversion(run)) return false;
  // The run read last, in the model's own form: it holds nothing by coordinates.
  if (run == IFILEPREV_ && run != 0 && files_.current() && !files_.current()->cf) return false;
  const OpenHistory* e = nullptr;
  try {
    e = &open_run(run);
  } catch (const Fatal&) {
    return false;  // the read that follows says why
  }
  return e->cf && !name.blank() && variable_of(*e, name.content(), run).has_value();
}

std::optional<std::string> HistoryReader::variable_of(const OpenHistory& e, std::string_view name, int run,
                                                     std::string* why) const {
  const NameMap& own = cat_.run_options(run).names;
  // A run of many files has no one open file: its files' variables, as indexed.
  if (e.data < 0 && e.cf) return resolve_variable(e.cf->variables(), name, own, cat_.names, why);
  return resolve_variable(e.data, name, own, cat_.names, why);
}

FieldValue HistoryReader::read_by_coordinates(const FieldRead& r, const OpenHistory& e, FieldValue value) {
  const Name8& curf = r.name;
  CfFieldRequest q;
  q.variable = curf.blank() ? std::string() : std::string(curf.content());
  // The variable that holds the field: mapped, the field's own name, or that name in other letter case.
  std::string why;
  if (auto var = variable_of(e, q.variable, r.run, &why)) {
    q.variable = *var;
  }
  q.period = r.period;
  q.seasons = on(cat_.LSEAS3);
  q.level = r.level;
  q.years = cat_.run_options(r.run).years;
  CfFieldResult got = e.cf->read(q);
  const std::string& mask_file = cat_.run_options(r.run).mask;
  if (!got.found && curf == "LMASK" && !mask_file.empty() && e.standard) {
    // A run without a land mask of its own has that of its slot's mask file.
    for (int k = 0; k < kStdPoints; ++k) {
      const std::int32_t code = e.mask[static_cast<std::size_t>(k)];
      value.field[static_cast<std::size_t>(k)] = code < 0 ? kMissing : code;
    }
    value.units = Units30(" ");
    value.source.read_from(mask_file);
    value.count_missing();
    return value;
  }
  if (!got.found) {
    listing_line(Title80(nc_strerror(NC_ENOTVAR)).view());
    if (!why.empty()) listing_line(why);
    value.units = Units30(" ");
    value.status = FetchStatus::missing_variable;
    value.count_missing();
    return value;
  }
  // A land mask from a land-area fraction: half the cell or more is land.
  if (curf == "LMASK" && q.variable != "LMASK" && got.units) {
    std::string note;
    if (const UnitsChange c = land_fraction_change(*got.units, got.largest, note); c.ok()) {
      if (!note.empty()) {
        const std::string& from = got.source.files.empty() ? e.file : got.source.files.front();
        listing_line(" *** Warning: history file " + from + ": variable \"" + shown_text(q.variable) + "\" " + note);
      }
      apply_units_change(c, got.field.data(), got.field.size(), kMissing);
      for (double& v : got.field) {
        if (v != kMissing) v = v >= 0.5 - 1e-9 ? 1.0 : 0.0;  // 50 % after the average is land
      }
      got.units = "flag";
    }
  }
  // Values in the units the file gives become values in the units the program's unit step takes.
  if (const auto expected = expected_input_units(curf, e.description.model_kind); expected && got.units) {
    const UnitsChange c = units_change(*got.units, *expected);
    if (!c.ok()) {
      throw Fatal({"", "*** Error: history file " + e.file + ": variable \"" + shown_text(q.variable) + "\": " + c.fault});
    }
    apply_units_change(c, got.field.data(), got.field.size(), kMissing);
    got.units = *expected;
  }
  double* field = value.field.data();
  std::copy_n(got.field.begin(), kStdPoints, field);
  Units30 units(got.units ? *got.units : std::string(" "));
  for (char& c : units.span()) {
    if (c == '\0') c = ' ';
  }
  // The program's own unit step works on the points that hold a value.
  const MissingTest missing;
  std::copy_n(field, kStdPoints, WORK_.data());
  convert_units(curf, e.description.model_kind, field, kStdPoints, units);
  for (int k = 0; k < kStdPoints; ++k) {
    if (missing(WORK_[static_cast<std::size_t>(k)])) field[k] = kMissing;
  }
  normalise_units(units);
  value.units = units;

  // What the read says of its source, for titles and labels: the levels and
  // samples of the variable read.
  const SourceDescription& d = got.source;
  value.source.level_values = d.level_values;
  value.source.sample_begin = d.sample_begin;
  value.source.sample_end = d.sample_end;
  value.source.calendar_periods = d.calendar_periods;
  for (const std::string& f : d.files) value.source.read_from(f);
  value.count_missing();
  return value;
}

const Packing& HistoryReader::packing_of(int ncid, int vid, const std::string& var) {
  auto [it, added] = packings_.try_emplace({IFILEPREV_, var});
  if (added) it->second = read_packing(ncid, vid);
  if (!it->second.error.empty()) {
    throw Fatal({"", "*** Error: history file " + files_.current_file() + ": variable \"" + shown_text(var) + "\": " +
                         it->second.error});
  }
  return it->second;
}

int HistoryReader::read_slice(int ncid, int vid, const std::string& var, const std::size_t* start,
                              const std::size_t* count, int npts) {
  const auto same = [&](const SliceCache::Entry& e) {
    return e.slot == IFILEPREV_ && e.var == var && std::equal(start, start + 4, e.start) &&
           std::equal(count, count + 4, e.count);
  };
  for (auto& e : slices_.entries) {
    if (e.slot != 0 && same(e)) {
      e.used = ++slices_.clock;
      std::copy_n(e.data.data(), npts, VAR4.data());
      return NC_NOERR;
    }
  }
  const int status = nc_get_vara_float(ncid, vid, start, count, VAR4.data());
  if (status != NC_NOERR || npts > kMaxPoints) return status;  // only small slices are kept
  SliceCache::Entry* slot = &slices_.entries[0];
  for (auto& e : slices_.entries) {
    if (e.used < slot->used) slot = &e;
  }
  if (slot->data.empty()) slot->data = WorkArray<float>(kMaxPoints);
  slot->slot = IFILEPREV_;
  slot->var = var;
  std::copy(start, start + 4, slot->start);
  std::copy(count, count + 4, slot->count);
  slot->used = ++slices_.clock;
  std::copy_n(VAR4.data(), npts, slot->data.data());
  return status;
}

FetchStatus HistoryReader::read_sample(const OpenHistory& e, const Name8& curf, int r, int lev, int npts,
                                       Units30& units, bool& has_units) {
  const int ncid = e.data;
  const std::string var(curf.blank() ? std::string_view() : curf.content());
  int vid = -1, nd = 0;
  int status = nc_inq_varid(ncid, var.c_str(), &vid);
  const bool found = status == NC_NOERR;
  if (found) status = nc_inq_varndims(ncid, vid, &nd);
  const Packing* pack = status == NC_NOERR ? &packing_of(ncid, vid, var) : nullptr;
  const bool wide = pack && pack->active() && pack->wide;
  if (status == NC_NOERR) {
    // One horizontal slice: (time, [level,] lat, lon), slowest first.
    size_t start[4] = {0, 0, 0, 0}, count[4] = {1, 1, 1, 1};
    const size_t lat = static_cast<size_t>(e.nlat), lon = static_cast<size_t>(e.nlon);
    if (nd == 4) {
      start[0] = static_cast<size_t>(r - 1);
      start[1] = static_cast<size_t>(lev - 1);
      count[2] = lat;
      count[3] = lon;
    } else if (nd == 3) {
      start[0] = static_cast<size_t>(r - 1);
      count[1] = lat;
      count[2] = lon;
    } else {
      // Only the two horizontal dimensions: read whole, whatever the sample.
      count[0] = lat;
      count[1] = lon;
    }
    // A variable of another rank does not hold one horizontal slice per sample.
    if (nd < 2 || nd > 4) {
      status = NC_EEDGE;
    } else if (wide) {
      status = nc_get_vara_double(ncid, vid, start, count, ARR.data());  // values as stored
    } else {
      status = read_slice(ncid, vid, var, start, count, npts);
    }
  }
  const bool ok = status == NC_NOERR;
  if (!ok) listing_line(Title80(nc_strerror(status)).view());
  if (!(ok && wide)) {
    for (int k = 0; k < npts; ++k) ARR[static_cast<std::size_t>(k)] = VAR4[static_cast<std::size_t>(k)];
  }
  if (ok && pack->active()) {
    // Marked points are no data: compared as stored, before unpacking.
    std::string which;
    const long long marked = count_marked(*pack, ARR.data(), npts, which);
    if (marked > 0) {
      std::string where = "sample " + std::to_string(r);
      if (nd == 4) where += ", level " + std::to_string(lev);
      throw Fatal({"", "*** Error: history file " + e.file + ": variable \"" + shown_text(var) + "\" has " +
                           std::to_string(marked) + " missing points (" + which + ") in " + where});
    }
    unpack(*pack, ARR.data(), npts);
  }

  // A failed read never keeps the units of a read before it: only the
  // variable's attribute and the rules by name below give it any.
  if (!ok) {
    units = " ";
    has_units = true;
  }
  // Units from the variable's attribute, when it has one: text, or one
  // netCDF-4 string read the same way.
  nc_type type = NC_NAT;
  size_t len = 0;
  bool have = false;
  if (found && nc_inq_att(ncid, vid, "units", &type, &len) == NC_NOERR) {
    if (type == NC_CHAR) {
      attr_.assign(len, ' ');
      have = len == 0 || nc_get_att_text(ncid, vid, "units", attr_.data()) == NC_NOERR;
    } else if (type == NC_STRING && len == 1) {
      char* str = nullptr;
      have = nc_get_att_string(ncid, vid, "units", &str) == NC_NOERR && str;
      if (have) attr_ = str;
      if (str) nc_free_string(1, &str);
    }
  }
  if (have) {
    units = attr_;
    for (char& c : units.span()) {
      if (c == '\0') c = ' ';
    }
    has_units = true;
  }
  if (curf == "LMASK") {
    // Codes of 3 or more (after rounding, halves away from zero) are ocean.
    for (int k = 0; k < npts; ++k) {
      if (ARR[static_cast<std::size_t>(k)] >= 2.5) ARR[static_cast<std::size_t>(k)] = 0.0;
    }
  }
  if (convert_units(curf, e.description.model_kind, ARR.data(), npts, units)) has_units = true;
  if (has_units) normalise_units(units);
  if (ok) return FetchStatus::ok;
  return found ? FetchStatus::read_failed : FetchStatus::missing_variable;
}

}  // namespace vantor
