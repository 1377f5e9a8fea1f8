// The period mean of a variable read by its coordinates: samples chosen by
// calendar month, values marked as no data left out, columns and rows placed,
// then averaged over the actual cell edges onto the standard grid.
#include "history/cf_field_reader.h"

#include <netcdf.h>
#include <netcdf_filter.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "history/cf_levels.h"
#include "history/cf_placement.h"
#include "history/file_checks.h"
#include "history/nc_text.h"
#include "text/fatal.h"
#include "text/shown_text.h"
#include "text/number_format.h"

namespace vantor {

namespace {

std::string quoted(std::string_view s) { return "\"" + shown_text(s) + "\""; }

// A numeric attribute's values; empty when absent or not numeric.
std::vector<double> number_attribute(int ncid, int vid, const char* name) {
  nc_type type = NC_NAT;
  size_t len = 0;
  std::vector<double> out;
  if (nc_inq_att(ncid, vid, name, &type, &len) != NC_NOERR || type == NC_CHAR || type == NC_STRING || len == 0 ||
      len > 16) {
    return out;
  }
  out.assign(len, 0.0);
  const int st = nc_get_att_double(ncid, vid, name, out.data());
  if (st != NC_NOERR && st != NC_ERANGE) out.clear();
  return out;
}

// The netCDF default fill value of a variable's type: what a value never
// written reads as when the variable names no _FillValue of its own.
std::optional<double> default_fill(nc_type t) {
  switch (t) {
    case NC_BYTE: return static_cast<double>(NC_FILL_BYTE);
    case NC_SHORT: return static_cast<double>(NC_FILL_SHORT);
    case NC_INT: return static_cast<double>(NC_FILL_INT);
    case NC_FLOAT: return static_cast<double>(NC_FILL_FLOAT);
    case NC_DOUBLE: return NC_FILL_DOUBLE;
    case NC_USHORT: return static_cast<double>(NC_FILL_USHORT);
    case NC_UINT: return static_cast<double>(NC_FILL_UINT);
    default: return std::nullopt;
  }
}

// The library's chunk cache for a variable read one horizontal slice at a
// time. By default every chunk read is copied through a cache kept while the
// file is open (up to the library's default size, per open file), which a
// slice read once never uses again. So the cache is turned off, and the
// library reads each chunk straight into the slice; only a compressed chunk
// that also holds further slices (more than one sample or level) keeps a
// cache, of the chunks one slice covers, so that the next slice does not
// decompress them again. Files of the classic formats, and contiguous
// variables, have no chunks and are left as they are.
void set_slice_chunk_cache(int ncid, int varid, const CfAxes& axes) {
  int ndims = 0;
  if (nc_inq_varndims(ncid, varid, &ndims) != NC_NOERR || ndims <= 0 || ndims > NC_MAX_VAR_DIMS) return;
  int storage = NC_CONTIGUOUS;
  std::vector<std::size_t> chunk(static_cast<std::size_t>(ndims), 0);
  if (nc_inq_var_chunking(ncid, varid, &storage, chunk.data()) != NC_NOERR || storage != NC_CHUNKED) return;
  std::size_t nfilters = 0;
  const bool filtered = nc_inq_var_filter_ids(ncid, varid, &nfilters, nullptr) == NC_NOERR && nfilters > 0;
  const int lon = axes[AxisRole::lon].position, lat = axes[AxisRole::lat].position;
  std::size_t bytes = 0;
  bool shared = false;  // a chunk holds values of more than one slice
  for (int d = 0; d < ndims; ++d) {
    if (d != lon && d != lat && chunk[static_cast<std::size_t>(d)] > 1) shared = true;
  }
  if (filtered && shared) {
    nc_type type = NC_NAT;
    std::size_t size = 0;
    if (nc_inq_vartype(ncid, varid, &type) != NC_NOERR || nc_inq_type(ncid, type, nullptr, &size) != NC_NOERR) return;
    bytes = size;
    for (int d = 0; d < ndims; ++d) {
      const std::size_t c = chunk[static_cast<std::size_t>(d)];
      if (c == 0) return;
      bytes *= c;
      if (d == lon || d == lat) {
        const std::size_t n = axes.shape[static_cast<std::size_t>(d)];
        bytes *= (n + c - 1) / c;  // the chunks one slice spans along this axis
      }
    }
  }
  nc_set_var_chunk_cache(ncid, varid, bytes, bytes == 0 ? 1 : 521, 1.0f);
}

std::string head_of(const std::string& file, const std::string& variable) {
  return "*** Error: history file " + file + ": variable " + quoted(variable) + ": ";
}

// The samples of time dimension `t`, dated by its coordinate's units and
// calendar; `fault` says why they cannot be (after the variable's head).
TimeAxis time_of(int ncid, const CfAxis& t, std::string& fault, bool lone_sample_spans_month) {
  if (t.values.empty()) {
    fault = "dimension " + quoted(t.name) + " has no time coordinate values";
    return {};
  }
  std::optional<std::string> calendar;
  std::optional<std::string> units;
  int tid = -1;
  const int gid = t.group >= 0 ? t.group : ncid;
  if (!t.coordinate.empty() && nc_inq_varid(gid, t.coordinate.c_str(), &tid) == NC_NOERR) {
    calendar = text_attribute_of(gid, tid, "calendar");
    units = text_attribute_of(gid, tid, "units");
  }
  TimeAxis time = decode_time_axis({t.values, units, calendar, t.bounds, lone_sample_spans_month});
  if (!time.fault.empty()) fault = "time coordinate " + quoted(t.coordinate) + ": " + time.fault;
  return time;
}

// The arrays a read works in, kept from one read to the next (of any file):
// a slice as the file stores it, the placed mean, and the sums and weights a
// CfSums holds while it sums. A quarter-degree slice is 8 MB in double
// precision; taking fresh pages for it every period costs more than reading it.
struct Scratch {
  std::vector<float> stored_float;
  std::vector<double> stored_double;
  std::vector<float> gathered_float;
  std::vector<double> gathered_double;
  std::vector<double> mean;
  std::vector<double> sum, weight;  // spare, for the next CfSums
};

Scratch& scratch() {
  static thread_local Scratch s;
  return s;
}

// A vector of at least `n` elements whose memory is kept: grown when too
// short, never shrunk.
template <class T>
T* room(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// The test of a value as stored for no data, as the slice loop runs it: not a
// number, outside the valid range, or equal to one of the marks. `K` marks
// are compared one by one (K < 0: any number, from `more`).
struct NoDataTest {
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  double mark[2] = {0.0, 0.0};
  const std::vector<double>* more = nullptr;

  template <int K>
  bool operator()(double x) const {
    if (!(x >= lo && x <= hi)) return true;  // NaN fails both comparisons
    if constexpr (K < 0) {
      for (const double m : *more) {
        if (x == m) return true;
      }
      return false;
    } else if constexpr (K == 0) {
      return false;
    } else if constexpr (K == 1) {
      return x == mark[0];
    } else {
      return x == mark[0] || x == mark[1];
    }
  }
};

// What one slice adds to the sums.
struct SliceAdd {
  NoDataTest no_data;
  double scale = 1.0, offset = 0.0;  // applied to a valid value when the variable is packed
  double w = 1.0;                    // the sample's length
};

// Adds the valid values of one slice (`n` values as stored, in the sums'
// order) times the sample's length to `sum`, and the length to `weight` when
// the cells have weights of their own (Weighed). Returns how many values were
// no data. One pass: each value is read, tested, unpacked and summed once.
template <class T, int K, bool Scaled, bool Weighed>
std::size_t add_slice(const T* in, std::size_t n, const SliceAdd& a, double* sum, double* weight) {
  std::size_t missing = 0;
  const double w = a.w;
  for (std::size_t k = 0; k < n; ++k) {
    double x = in[k];
    if (a.no_data.operator()<K>(x)) {
      ++missing;
      continue;
    }
    if constexpr (Scaled) x = x * a.scale + a.offset;
    sum[k] += w * x;
    if constexpr (Weighed) weight[k] += w;
  }
  return missing;
}

// The weight of the valid values of one slice added to the cells' own weights.
template <class T, int K>
void add_weight(const T* in, std::size_t n, const SliceAdd& a, double* weight) {
  for (std::size_t k = 0; k < n; ++k) {
    if (!a.no_data.operator()<K>(static_cast<double>(in[k]))) weight[k] += a.w;
  }
}

template <class T, int K, bool Scaled>
std::size_t add_slice_as(const T* in, std::size_t n, const SliceAdd& a, double* sum, double* weight) {
  return weight ? add_slice<T, K, Scaled, true>(in, n, a, sum, weight)
                : add_slice<T, K, Scaled, false>(in, n, a, sum, nullptr);
}

template <class T, int K>
std::size_t add_slice_marks(const T* in, std::size_t n, const SliceAdd& a, bool scaled, double* sum,
                            double* weight) {
  return scaled ? add_slice_as<T, K, true>(in, n, a, sum, weight) : add_slice_as<T, K, false>(in, n, a, sum, weight);
}

// One slice into `sums` (sized and laid out already): the sums, and the
// weights, which stay one scalar for all cells until a slice has a value
// missing. The additions to each cell's sum and weight come in the order of
// the samples whichever way the weights are kept.
template <class T>
void add_to_sums(const T* in, std::size_t n, const SliceAdd& a, std::size_t nmarks, bool scaled, CfSums& sums) {
  double* weight = sums.weight.empty() ? nullptr : sums.weight.data();
  std::size_t missing = 0;
  switch (nmarks) {
    case 0: missing = add_slice_marks<T, 0>(in, n, a, scaled, sums.sum.data(), weight); break;
    case 1: missing = add_slice_marks<T, 1>(in, n, a, scaled, sums.sum.data(), weight); break;
    case 2: missing = add_slice_marks<T, 2>(in, n, a, scaled, sums.sum.data(), weight); break;
    default: missing = add_slice_marks<T, -1>(in, n, a, scaled, sums.sum.data(), weight); break;
  }
  if (weight) return;
  if (missing == 0) {
    sums.whole += a.w;
    return;
  }
  // The first slice with a value missing: until now every cell weighed `whole`.
  std::vector<double>& spare = scratch().weight;
  sums.weight.swap(spare);
  sums.weight.assign(n, sums.whole);
  switch (nmarks) {
    case 0: add_weight<T, 0>(in, n, a, sums.weight.data()); break;
    case 1: add_weight<T, 1>(in, n, a, sums.weight.data()); break;
    case 2: add_weight<T, 2>(in, n, a, sums.weight.data()); break;
    default: add_weight<T, -1>(in, n, a, sums.weight.data()); break;
  }
}

// Index of file column x, row y in a slice as stored.
inline std::size_t stored_at(std::size_t x, std::size_t y, bool lon_fastest, int nlon, int nlat) {
  return lon_fastest ? x + static_cast<std::size_t>(nlon) * y : y + static_cast<std::size_t>(nlat) * x;
}

}  // namespace

// What a variable's header says, learnt once.
struct CfFieldReader::Variable {
  int varid = -1;
  bool stored_float = false;  // NC_FLOAT: read as float, widened in the reader
  std::string name;
  std::string head;  // "*** Error: history file F: variable "V": "
  CfAxes axes;
  CfHorizontal place;
  bool has_time = false;
  TimeAxis time;
  std::vector<double> level_values;  // title value of each level, file order; empty: no level axis
  Packing packing;
  std::optional<double> fill;  // the type's default fill, when the variable names no _FillValue
  double valid_min = -std::numeric_limits<double>::infinity();
  double valid_max = std::numeric_limits<double>::infinity();
  std::optional<std::string> units;
  int file_nlon = 0, file_nlat = 0;
  const CfRegrid* regrid = nullptr;

  // Every value that marks no data (the _FillValue and missing_value marks
  // of the packing, the type's default fill), gathered once, and the test
  // the slice loop runs on every value read.
  std::vector<double> marks;
  NoDataTest no_data;
};

// A variable's axes as dates() read them, until its first read takes them.
struct CfFieldReader::Header {
  CfAxes axes;
  TimeAxis time;
  std::string time_fault;  // after the variable's head; empty when the time axis reads
};

CfSums::~CfSums() {
  // The arrays go back for the next sums to use.
  Scratch& s = scratch();
  if (sum.capacity() > s.sum.capacity()) s.sum.swap(sum);
  if (weight.capacity() > s.weight.capacity()) s.weight.swap(weight);
}

CfFieldReader::CfFieldReader(int ncid, std::string file) : ncid_(ncid), file_(std::move(file)) {}

CfFieldReader::~CfFieldReader() = default;

CfVariableDates CfFieldReader::dates(int varid, const std::string& name) {
  CfVariableDates d;
  const CfAxes* axes = nullptr;
  const TimeAxis* time = nullptr;
  std::string time_fault;
  if (const auto v = variables_.find(name); v != variables_.end()) {
    axes = &v->second->axes;
    time = &v->second->time;
  } else {
    auto h = std::make_unique<Header>();
    h->axes = read_cf_axes(ncid_, varid, file_);
    if (h->axes.ok() && h->axes.has(AxisRole::time)) {
      h->time = time_of(ncid_, h->axes[AxisRole::time], h->time_fault, lone_sample_spans_month_);
    }
    auto& kept = headers_[name];
    kept = std::move(h);
    axes = &kept->axes;
    time = &kept->time;
    time_fault = kept->time_fault;
  }
  if (!axes->ok()) {
    d.fault = axes->fault;
    return d;
  }
  d.has_time = axes->has(AxisRole::time);
  if (d.has_time) {
    d.time = *time;
    if (!time_fault.empty()) d.fault = head_of(file_, name) + time_fault;
    d.bounds = !(*axes)[AxisRole::time].bounds.empty();
  }
  return d;
}

const CfFieldReader::Variable& CfFieldReader::variable(int varid, const std::string& name) {
  auto it = variables_.find(name);
  if (it != variables_.end()) return *it->second;
  auto v = std::make_unique<Variable>();
  v->varid = varid;
  v->name = name;
  v->head = head_of(file_, name);
  if (const std::string why = non_numeric_type(ncid_, varid); !why.empty()) throw Fatal({"", v->head + why});
  std::unique_ptr<Header> header;
  if (const auto h = headers_.find(name); h != headers_.end()) {
    header = std::move(h->second);
    headers_.erase(h);
    v->axes = std::move(header->axes);
  } else {
    v->axes = read_cf_axes(ncid_, varid, file_);
  }
  v->axes.require();
  v->place = place_horizontal(v->axes);
  if (!v->place.ok()) throw Fatal({"", v->place.fault});
  v->file_nlon = static_cast<int>(v->axes[AxisRole::lon].size);
  v->file_nlat = static_cast<int>(v->axes[AxisRole::lat].size);
  if (static_cast<std::size_t>(v->file_nlon) * static_cast<std::size_t>(v->file_nlat) > kMaxSlicePoints) {
    throw Fatal({"", v->head + "a grid of " + std::to_string(v->file_nlon) + " x " + std::to_string(v->file_nlat) +
                         " points is larger than vantor reads (4320 x 2160)"});
  }

  // Samples: dated by the time coordinate's units and calendar.
  v->has_time = v->axes.has(AxisRole::time);
  if (v->has_time) {
    std::string fault;
    if (header) {
      v->time = std::move(header->time);
      fault = header->time_fault;
    } else {
      v->time = time_of(ncid_, v->axes[AxisRole::time], fault, lone_sample_spans_month_);
    }
    if (!fault.empty()) throw Fatal({"", v->head + fault});
  }

  // Levels: the value a title prints for each.
  if (v->axes.has(AxisRole::level)) {
    const LevelAxis levels = read_level_axis(ncid_, v->axes[AxisRole::level], file_, name);
    if (!levels.ok()) throw Fatal({"", levels.fault});
    v->level_values = levels.title_values;
  }

  // Packing and the marks of no data.
  v->packing = read_packing(ncid_, varid);
  if (!v->packing.error.empty()) throw Fatal({"", v->head + v->packing.error});
  nc_type type = NC_NAT;
  nc_inq_vartype(ncid_, varid, &type);
  v->stored_float = type == NC_FLOAT;
  if (!v->packing.fill.any()) {
    nc_type at = NC_NAT;
    if (nc_inq_atttype(ncid_, varid, "_FillValue", &at) != NC_NOERR) v->fill = default_fill(type);
  }
  const std::vector<double> range = number_attribute(ncid_, varid, "valid_range");
  std::string min_from, max_from;  // the attributes that set them
  if (range.size() == 2) {
    v->valid_min = range[0];
    v->valid_max = range[1];
    min_from = max_from = "valid_range";
  }
  if (const auto lo = number_attribute(ncid_, varid, "valid_min"); lo.size() == 1) {
    v->valid_min = lo[0];
    min_from = "valid_min";
  }
  if (const auto hi = number_attribute(ncid_, varid, "valid_max"); hi.size() == 1) {
    v->valid_max = hi[0];
    max_from = "valid_max";
  }
  // A least valid value above the greatest leaves no value valid: the
  // attributes contradict themselves rather than mark every cell as no data.
  if (v->valid_min > v->valid_max) {
    const std::string what = min_from == max_from ? "attribute " + min_from
                                                  : "attributes " + min_from + " and " + max_from;
    throw Fatal({"", v->head + what + ": least valid value " + fmt_free(v->valid_min) + " above the greatest " +
                         fmt_free(v->valid_max) + "; no value would be valid"});
  }
  for (const MissingMarks* m : {&v->packing.fill, &v->packing.missing}) {
    v->marks.insert(v->marks.end(), m->values.begin(), m->values.end());
  }
  if (v->fill) v->marks.push_back(*v->fill);
  // A bound that is not a number bounds nothing.
  if (!std::isnan(v->valid_min)) v->no_data.lo = v->valid_min;
  if (!std::isnan(v->valid_max)) v->no_data.hi = v->valid_max;
  for (std::size_t k = 0; k < v->marks.size() && k < 2; ++k) v->no_data.mark[k] = v->marks[k];
  v->no_data.more = &v->marks;
  v->units = text_attribute_of(ncid_, varid, "units");

  set_slice_chunk_cache(ncid_, varid, v->axes);

  v->regrid = &regrid_for(v->place.lon.edges, v->place.lat.edges, file_ + ": variable " + quoted(name));
  return *variables_.emplace(name, std::move(v)).first->second;
}

const CfRegrid& CfFieldReader::regrid_for(const std::vector<double>& lon, const std::vector<double>& lat,
                                          const std::string& what) {
  for (const auto& r : regrids_) {
    if (r->matches(lon, lat)) return *r;
  }
  regrids_.push_back(std::make_unique<CfRegrid>(lon, lat, what));
  return *regrids_.back();
}

std::optional<CfVariableTime> CfFieldReader::timing(const std::string& name) {
  int varid = -1;
  if (nc_inq_varid(ncid_, name.c_str(), &varid) != NC_NOERR) return std::nullopt;
  const Variable& v = variable(varid, name);
  CfVariableTime t;
  if (v.has_time) {
    t.axis = &v.time;
    t.bounds = !v.axes[AxisRole::time].bounds.empty();
  }
  return t;
}

std::vector<std::size_t> CfFieldReader::chosen_samples(const Variable& v, const CfFieldRequest& request) const {
  if (!v.has_time) return {0};
  for (int month : period_months(request.period, request.seasons)) {
    if (samples_of_month(v.time, month, request.years) == 0) {
      throw Fatal({"", v.head + no_sample_of_month(v.time, month, request.years)});
    }
  }
  std::vector<std::size_t> samples = period_samples(v.time, request.period, request.seasons, request.years);
  if (samples.empty()) throw Fatal({"", v.head + "no sample" + years_text(request.years)});
  return samples;
}

void CfFieldReader::accumulate(const CfFieldRequest& request, std::span<const std::size_t> samples, CfSums& sums) {
  int varid = -1;
  if (nc_inq_varid(ncid_, request.variable.c_str(), &varid) != NC_NOERR) {
    throw Fatal({"", "*** Error: history file " + file_ + ": no variable " + quoted(request.variable)});
  }
  const Variable& v = variable(varid, request.variable);

  std::size_t level = 0;
  if (!v.level_values.empty()) {
    const int n = static_cast<int>(v.level_values.size());
    if (request.level < 1 || request.level > n) {
      throw Fatal({"", v.head + "level " + std::to_string(request.level) + " is outside the " + std::to_string(n) +
                           " levels (1.." + std::to_string(n) + ") of dimension " +
                           quoted(v.axes[AxisRole::level].name)});
    }
    level = static_cast<std::size_t>(request.level - 1);
  }

  // The sums hold one grid, one set of levels and one unit.
  const std::size_t fpts = static_cast<std::size_t>(v.file_nlon) * static_cast<std::size_t>(v.file_nlat);
  if (sums.file.empty()) {
    sums.file = file_;
    sums.lon_edges = v.place.lon.edges;
    sums.lat_edges = v.place.lat.edges;
    sums.level_values = v.level_values;
    sums.units = v.units;
    sums.file_nlon = v.file_nlon;
    sums.file_nlat = v.file_nlat;
    sums.lon_fastest = v.axes.lon_fastest();
    sums.lon_source = v.place.lon.source;
    sums.lat_source = v.place.lat.source;
    if (sums.sum.capacity() < fpts) sums.sum.swap(scratch().sum);
    sums.sum.assign(fpts, 0.0);
    sums.whole = 0.0;
    sums.weight.clear();
  } else {
    std::string differs;
    if (sums.lon_edges != v.place.lon.edges || sums.lat_edges != v.place.lat.edges) {
      differs = "another grid";
    } else if (sums.level_values != v.level_values) {
      differs = "other levels";
    } else if (sums.units != v.units) {
      differs = "other units (" + (v.units ? quoted(*v.units) : std::string("none")) + ", not " +
                (sums.units ? quoted(*sums.units) : std::string("none")) + ")";
    }
    if (!differs.empty()) {
      throw Fatal({"", v.head + "has " + differs + " than in history file " + sums.file +
                           "; the files of one record must agree"});
    }
  }

  // A file that stores its slices otherwise than the first file of the sums
  // (its columns starting elsewhere, its rows the other way round, latitude
  // fastest) has each slice gathered into the sums' order first: where each
  // value of the sums' order comes from in this file's slice.
  const bool same_order = sums.file_nlon == v.file_nlon && sums.file_nlat == v.file_nlat &&
                          sums.lon_fastest == v.axes.lon_fastest() && sums.lon_source == v.place.lon.source &&
                          sums.lat_source == v.place.lat.source;
  const std::size_t spts = sums.sum.size();
  std::vector<std::size_t> from;
  if (!same_order) {
    from.assign(spts, fpts);  // fpts: a value of the sums' grid no placed cell takes
    for (std::size_t j = 0; j < sums.lat_source.size(); ++j) {
      for (std::size_t i = 0; i < sums.lon_source.size(); ++i) {
        const std::size_t to = stored_at(static_cast<std::size_t>(sums.lon_source[i]),
                                         static_cast<std::size_t>(sums.lat_source[j]), sums.lon_fastest,
                                         sums.file_nlon, sums.file_nlat);
        from[to] = stored_at(static_cast<std::size_t>(v.place.lon.source[i]),
                             static_cast<std::size_t>(v.place.lat.source[j]), v.axes.lon_fastest(), v.file_nlon,
                             v.file_nlat);
      }
    }
  }

  // The weighted sum over the valid samples of each cell: one pass over each
  // slice as read.
  Scratch& scr = scratch();
  float* stored_float = v.stored_float ? room(scr.stored_float, fpts) : nullptr;
  double* stored_double = v.stored_float ? nullptr : room(scr.stored_double, fpts);
  SliceAdd add;
  add.no_data = v.no_data;
  add.scale = v.packing.scale;
  add.offset = v.packing.offset;
  std::vector<std::size_t> start, count;
  for (const std::size_t sample : samples) {
    v.axes.slice(level, sample, start, count);
    // Single precision is read as stored and widened in the loop: netCDF-C
    // 4.9.0 rounds a quantized variable again when it converts it to double,
    // fill values included, which then no longer match the fill value.
    const int st = v.stored_float ? nc_get_vara_float(ncid_, v.varid, start.data(), count.data(), stored_float)
                                  : nc_get_vara_double(ncid_, v.varid, start.data(), count.data(), stored_double);
    if (st != NC_NOERR && st != NC_ERANGE) {
      throw Fatal({"", v.head + "sample " + std::to_string(sample + 1) + " cannot be read: " + nc_strerror(st)});
    }
    add.w = v.has_time ? v.time.length(sample) : 1.0;
    if (v.stored_float) {
      const float* in = stored_float;
      if (!same_order) {
        float* g = room(scr.gathered_float, spts);
        for (std::size_t k = 0; k < spts; ++k) g[k] = from[k] < fpts ? stored_float[from[k]] : 0.0f;
        in = g;
      }
      add_to_sums(in, spts, add, v.marks.size(), v.packing.scaled, sums);
    } else {
      const double* in = stored_double;
      if (!same_order) {
        double* g = room(scr.gathered_double, spts);
        for (std::size_t k = 0; k < spts; ++k) g[k] = from[k] < fpts ? stored_double[from[k]] : 0.0;
        in = g;
      }
      add_to_sums(in, spts, add, v.marks.size(), v.packing.scaled, sums);
    }
  }
}

CfFieldResult CfFieldReader::finish(CfSums& sums) {
  CfFieldResult result;
  result.found = true;
  // The means, placed: columns from longitude 0 eastward, rows south to north.
  const std::size_t nlon = sums.lon_source.size(), nlat = sums.lat_source.size();
  std::vector<double>& mean = scratch().mean;
  mean.resize(nlon * nlat);
  const bool weighed = !sums.weight.empty();
  for (std::size_t j = 0; j < nlat; ++j) {
    const std::size_t y = static_cast<std::size_t>(sums.lat_source[j]);
    for (std::size_t i = 0; i < nlon; ++i) {
      const std::size_t at =
          stored_at(static_cast<std::size_t>(sums.lon_source[i]), y, sums.lon_fastest, sums.file_nlon, sums.file_nlat);
      const double w = weighed ? sums.weight[at] : sums.whole;
      double& m = mean[i + nlon * j];
      if (w > 0.0) {
        m = sums.sum[at] / w;
        if (!result.largest || m > *result.largest) result.largest = m;
      } else {
        m = kMissing;
      }
    }
  }
  const CfRegrid& regrid = regrid_for(sums.lon_edges, sums.lat_edges, sums.file);
  result.field.assign(regrid.target_size(), kMissing);
  regrid.apply(mean, result.field, kMissing);
  result.units = sums.units;
  result.source.level_values = sums.level_values;
  result.source.calendar_periods = true;
  return result;
}

CfFieldResult CfFieldReader::read(const CfFieldRequest& request) {
  int varid = -1;
  if (nc_inq_varid(ncid_, request.variable.c_str(), &varid) != NC_NOERR) return {};
  const Variable& v = variable(varid, request.variable);
  const std::vector<std::size_t> samples = chosen_samples(v, request);
  CfSums sums;
  accumulate(request, samples, sums);
  CfFieldResult result = finish(sums);

  SourceDescription& d = result.source;
  if (v.has_time) {
    d.sample_begin = v.time.beg;
    d.sample_end = v.time.end;
  } else {
    d.sample_begin = {0.0};
    d.sample_end = {1.0};
  }
  d.read_from(file_);
  return result;
}

}  // namespace vantor
