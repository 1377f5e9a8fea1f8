// The model's own history files, read by index: period and season windows,
// the model's units, the time-weighted mean and the standard grid.
#include "history/model_form_source.h"

#include <netcdf.h>

#include <algorithm>
#include <array>

#include "core/missing_flags.h"
#include "history/packing.h"
#include "history/unit_conversion.h"
#include "text/fatal.h"
#include "text/shown_text.h"
#include "text/text_file.h"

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

// Runs whose samples all weigh 1.
bool weighs_one(const RunCatalogue& cat, int irun) {
  const std::string_view path = cat.slot(irun).content();
  return ends_with(path, "ISCCP_SIM") || ends_with(path, "HISTOBSA");
}

}  // namespace

FieldValue ModelFormSource::read(const FieldRead& r, ReadContext& ctx) {
  const int iper = r.period;
  const int irun = r.run;
  const int lev = r.level;
  Name8 curf = r.name;
  const OpenHistory& open = e_;
  // The read returns what the open file says of itself.
  FieldValue value = value_of(open);
  const SourceDescription& file = open.description;

  // Samples of the period: all of them, one, or the season around one.
  const bool monthly = monthly_names(curf);
  const int ntim = file.samples();
  const int n = monthly ? 12 : ntim;
  const bool seasons = on(ctx.cat.LSEAS3);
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
  std::fill_n(ctx.SUM.begin(), npts, 0.0);
  double s = 0.0;
  FetchStatus status = first > last ? FetchStatus::read_failed : FetchStatus::ok;
  const bool unit_weight = weighs_one(ctx.cat, irun);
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
    const FetchStatus got = read_sample(ctx, curf, k, limit(lev, 1, file.levels()), npts, units, has_units);
    if (status == FetchStatus::ok) status = got;
    const double w = unit_weight ? 1.0 : file.sample_end[static_cast<std::size_t>(k - 1)] - file.sample_begin[static_cast<std::size_t>(k - 1)];
    for (int q = 0; q < npts; ++q) ctx.SUM[static_cast<std::size_t>(q)] += w * ctx.ARR[static_cast<std::size_t>(q)];
    s += w;
  }
  if (has_units) value.units = units;

  value.status = status;
  if (status != FetchStatus::ok) {
    // No stale or partial data: the whole field is missing.
    return value;
  }
  // The mean, on the standard grid as it is or mapped onto it.
  if (nlon == kStdLon && nlat == kStdLat) {
    for (std::size_t q = 0; q < static_cast<std::size_t>(kStdPoints); ++q) value.field[q] = ctx.SUM[q] / s;
  } else {
    for (int q = 0; q < npts; ++q) ctx.SUM[static_cast<std::size_t>(q)] /= s;
    if (nlon >= kStdLon) {
      ctx.map.setmap(kStdLon, kStdLat, nlon, nlat, 0);
      ctx.map.ltog(ctx.SUM.data(), ctx.WORK.data(), 0, {kStdLon, kStdLat, nlon, nlat});
    } else {
      ctx.map.setmap(nlon, nlat, kStdLon, kStdLat, 0);
      ctx.map.gtol(ctx.SUM.data(), ctx.WORK.data(), 0, {nlon, nlat, kStdLon, kStdLat});
    }
    std::copy_n(ctx.WORK.begin(), kStdPoints, value.field.begin());
  }
  return value;
}

const Packing& ModelFormSource::packing_of(ReadContext& ctx, int ncid, int vid, const std::string& var) {
  auto [it, added] = ctx.packings.try_emplace({e_.slot, var});
  if (added) it->second = read_packing(ncid, vid);
  if (!it->second.error.empty()) {
    throw Fatal({"", "*** Error: history file " + e_.file + ": variable \"" + shown_text(var) + "\": " +
                         it->second.error});
  }
  return it->second;
}

int ModelFormSource::read_slice(ReadContext& ctx, int ncid, int vid, const std::string& var, const std::size_t* start,
                              const std::size_t* count, int npts) {
  const auto same = [&](const SliceCache::Entry& e) {
    return e.slot == e_.slot && e.var == var && std::equal(start, start + 4, e.start) &&
           std::equal(count, count + 4, e.count);
  };
  for (auto& e : ctx.slices.entries) {
    if (e.slot != 0 && same(e)) {
      e.used = ++ctx.slices.clock;
      std::copy_n(e.data.data(), npts, ctx.VAR4.data());
      return NC_NOERR;
    }
  }
  const int status = nc_get_vara_float(ncid, vid, start, count, ctx.VAR4.data());
  if (status != NC_NOERR || npts > kMaxPoints) return status;  // only small slices are kept
  SliceCache::Entry* slot = &ctx.slices.entries[0];
  for (auto& e : ctx.slices.entries) {
    if (e.used < slot->used) slot = &e;
  }
  if (slot->data.empty()) slot->data = WorkArray<float>(kMaxPoints);
  slot->slot = e_.slot;
  slot->var = var;
  std::copy(start, start + 4, slot->start);
  std::copy(count, count + 4, slot->count);
  slot->used = ++ctx.slices.clock;
  std::copy_n(ctx.VAR4.data(), npts, slot->data.data());
  return status;
}

FetchStatus ModelFormSource::read_sample(ReadContext& ctx, const Name8& curf, int r, int lev, int npts,
                                       Units30& units, bool& has_units) {
  const OpenHistory& e = e_;
  const int ncid = e.data;
  const std::string var(curf.blank() ? std::string_view() : curf.content());
  int vid = -1, nd = 0;
  int status = nc_inq_varid(ncid, var.c_str(), &vid);
  const bool found = status == NC_NOERR;
  if (found) status = nc_inq_varndims(ncid, vid, &nd);
  const Packing* pack = status == NC_NOERR ? &packing_of(ctx, ncid, vid, var) : nullptr;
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
      status = nc_get_vara_double(ncid, vid, start, count, ctx.ARR.data());  // values as stored
    } else {
      status = read_slice(ctx, ncid, vid, var, start, count, npts);
    }
  }
  const bool ok = status == NC_NOERR;
  if (!ok) listing_line(Title80(nc_strerror(status)).view());
  if (!(ok && wide)) {
    for (int k = 0; k < npts; ++k) ctx.ARR[static_cast<std::size_t>(k)] = ctx.VAR4[static_cast<std::size_t>(k)];
  }
  if (ok && pack->active()) {
    // Marked points are no data: compared as stored, before unpacking.
    std::string which;
    const long long marked = count_marked(*pack, ctx.ARR.data(), npts, which);
    if (marked > 0) {
      std::string where = "sample " + std::to_string(r);
      if (nd == 4) where += ", level " + std::to_string(lev);
      throw Fatal({"", "*** Error: history file " + e.file + ": variable \"" + shown_text(var) + "\" has " +
                           std::to_string(marked) + " missing points (" + which + ") in " + where});
    }
    unpack(*pack, ctx.ARR.data(), npts);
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
      ctx.attr.assign(len, ' ');
      have = len == 0 || nc_get_att_text(ncid, vid, "units", ctx.attr.data()) == NC_NOERR;
    } else if (type == NC_STRING && len == 1) {
      char* str = nullptr;
      have = nc_get_att_string(ncid, vid, "units", &str) == NC_NOERR && str;
      if (have) ctx.attr = str;
      if (str) nc_free_string(1, &str);
    }
  }
  if (have) {
    units = ctx.attr;
    for (char& c : units.span()) {
      if (c == '\0') c = ' ';
    }
    has_units = true;
  }
  if (curf == "LMASK") {
    // Codes of 3 or more (after rounding, halves away from zero) are ocean.
    for (int k = 0; k < npts; ++k) {
      if (ctx.ARR[static_cast<std::size_t>(k)] >= 2.5) ctx.ARR[static_cast<std::size_t>(k)] = 0.0;
    }
  }
  if (convert_units(curf, e.description.model_kind, ctx.ARR.data(), npts, units)) has_units = true;
  if (has_units) normalise_units(units);
  if (ok) return FetchStatus::ok;
  return found ? FetchStatus::read_failed : FetchStatus::missing_variable;
}

}  // namespace vantor
