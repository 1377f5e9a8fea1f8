// The netCDF-4 files of the CMIP-style runs.
#include "sample/cmip_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sample/cmip_record.h"
#include "sample/netcdf_writer.h"
#include "text/fatal.h"

namespace vantor::sample {

namespace {

// Mantissa bits kept by bit_round.
constexpr int kSignificantBits = 12;
constexpr int kDeflateLevel = 1;

// What sets one file apart from the model's others.
struct FileContent {
  std::string path;
  const CmipVariable* var = nullptr;  // none: the land-area fraction, without time
  // The first and last year of the chunk, both included.
  CmipChunk chunk{0, 0};
  // Ordered time, level, row, longitude, with rows already in the file's order.
  std::vector<float> values;  // file order
};

// Years are inclusive: 1850 to 1899 gives 600 months.
int chunk_months(const CmipChunk& c) { return 12 * (c.last_year - c.first_year + 1); }

// Days since 1850-01-01 (noleap) at the start of month t of the record.
double month_start(int t) {
  // No leap years: whole years count 365 days, then the lengths of the months already past in that
  // year are added. For t = 13 this is 365 plus the first month's length.
  double d = 365.0 * (t / 12);
  for (int k = 0; k < t % 12; ++k) d += kMonthDays[static_cast<std::size_t>(k)];
  return d;
}

// A field of the record (rows south first) in the file's row order.
void put_rows(const CmipModel& m, const std::vector<float>& south_first, float* out) {
  const std::size_t nlon = static_cast<std::size_t>(m.nlon);
  for (std::size_t k = 0; k < static_cast<std::size_t>(m.nlat); ++k) {
    // k is the file row. With north_first, file row 0 takes the last, northernmost row of the
    // source.
    const std::size_t j = m.north_first ? static_cast<std::size_t>(m.nlat) - 1 - k : k;
    std::copy(south_first.begin() + static_cast<std::ptrdiff_t>(j * nlon),
              south_first.begin() + static_cast<std::ptrdiff_t>((j + 1) * nlon), out + k * nlon);
  }
}

// fixed selects the fx table and frequency, and adds land to the realm.
void global_attributes(NcFile& f, const CmipModel& m, const std::string& variable, bool fixed) {
  const std::string shape = std::to_string(m.nlat) + "x" + std::to_string(m.nlon) + " latxlon";
  f.text(NC_GLOBAL, "Conventions", "CF-1.7 CMIP-6.2");
  f.text(NC_GLOBAL, "activity_id", "CMIP");
  f.text(NC_GLOBAL, "experiment_id", "historical");
  f.text(NC_GLOBAL, "external_variables", "areacella");  // cell_measures names it; the archive holds it apart
  f.text(NC_GLOBAL, "experiment", "all-forcing simulation of the recent past");
  f.text(NC_GLOBAL, "frequency", fixed ? "fx" : "mon");
  f.text(NC_GLOBAL, "grid", m.gaussian ? "native atmosphere Gaussian grid (" + shape + ")"
                                       : "native atmosphere regular grid (" + shape + ")");
  f.text(NC_GLOBAL, "grid_label", "gn");
  f.text(NC_GLOBAL, "institution", "vantor-sample: a synthetic climate for trying vantor, not a real model's output");
  f.text(NC_GLOBAL, "mip_era", "CMIP6");
  f.text(NC_GLOBAL, "nominal_resolution", m.nominal_resolution);
  f.text(NC_GLOBAL, "realm", fixed ? "atmos land" : "atmos");
  f.text(NC_GLOBAL, "source_id", m.name);
  f.text(NC_GLOBAL, "source", m.name + ": the sample climate of vantor-sample with a forced trend since 1850");
  f.text(NC_GLOBAL, "table_id", fixed ? "fx" : "Amon");
  // Its start is what a page's title shows.
  f.text(NC_GLOBAL, "title", m.name + " historical r1i1p1f1: synthetic output of vantor-sample in the form of CMIP6 output");
  f.text(NC_GLOBAL, "variable_id", variable);
  f.text(NC_GLOBAL, "variant_label", "r1i1p1f1");
}

// Compression and chunking of a data variable: one chunk a time sample.
void compress(NcFile& f, int var, std::vector<std::size_t> chunks) {
  f.check(nc_def_var_chunking(f.id(), var, NC_CHUNKED, chunks.data()), "chunking");
  // Shuffle and deflate are both on, at level 1.
  f.check(nc_def_var_deflate(f.id(), var, 1, 1, kDeflateLevel), "deflate");
}

// Rounds v to kSignificantBits bits of mantissa (to nearest, ties to even),
// the trailing bits zero, so that deflate packs the values tightly. Done
// here rather than by the library's quantize setting, which in the classic
// model leaves define mode and writes no attribute (netCDF-C 4.9.0).
float bit_round(float v) {
  // Fill values and non-finite values pass unchanged, so the fill still matches after rounding.
  if (v == kCmipFill || !std::isfinite(v)) return v;
  // Of float's 23 mantissa bits, 11 are dropped.
  constexpr int drop = 23 - kSignificantBits;
  std::uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  // Adding 1023 plus the lowest kept bit rounds half to even. A carry out of the mantissa raises
  // the exponent, which is the correct rounding upward.
  u += (std::uint32_t{1} << (drop - 1)) - 1 + ((u >> drop) & 1u);
  u &= ~((std::uint32_t{1} << drop) - 1);
  std::memcpy(&v, &u, sizeof v);
  return v;
}

void write_file(const CmipModel& m, const CmipGrid& g, const FileContent& c) {
  // Data goes to a .part file first, and the rename at the end gives it its real name only once it
  // is complete.
  const std::string tmp = c.path + ".part";
  NcFile f(tmp);
  f.create(NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL);
  const bool fixed = c.var == nullptr;
  const bool levels = !fixed && c.var->levels;
  // Only monthly files have a time axis, and it is unlimited.
  const int dtime = fixed ? -1 : f.dim("time", NC_UNLIMITED);
  const int dbnd = f.dim("bnds", 2);
  const int dlev = levels ? f.dim("plev", kCmipLevels.size()) : -1;
  const int dlat = f.dim("lat", static_cast<std::size_t>(m.nlat));
  const int dlon = f.dim("lon", static_cast<std::size_t>(m.nlon));

  // -1 marks a variable this file does not define.
  int vtime = -1, vtbnd = -1, vlev = -1, vheight = -1;
  if (!fixed) {
    vtime = f.var("time", NC_DOUBLE, {dtime});
    f.text(vtime, "bounds", "time_bnds");
    f.text(vtime, "units", kCmipTimeUnits);
    f.text(vtime, "calendar", "noleap");
    f.text(vtime, "axis", "T");
    f.text(vtime, "long_name", "time");
    f.text(vtime, "standard_name", "time");
    vtbnd = f.var("time_bnds", NC_DOUBLE, {dtime, dbnd});
  }
  if (levels) {
    vlev = f.var("plev", NC_DOUBLE, {dlev});
    f.text(vlev, "units", "Pa");
    f.text(vlev, "axis", "Z");
    f.text(vlev, "positive", "down");
    f.text(vlev, "long_name", "pressure");
    f.text(vlev, "standard_name", "air_pressure");
  }
  const int vlat = f.var("lat", NC_DOUBLE, {dlat});
  f.text(vlat, "bounds", "lat_bnds");
  f.text(vlat, "units", "degrees_north");
  f.text(vlat, "axis", "Y");
  f.text(vlat, "long_name", "Latitude");
  f.text(vlat, "standard_name", "latitude");
  const int vlatb = f.var("lat_bnds", NC_DOUBLE, {dlat, dbnd});
  const int vlon = f.var("lon", NC_DOUBLE, {dlon});
  f.text(vlon, "bounds", "lon_bnds");
  f.text(vlon, "units", "degrees_east");
  f.text(vlon, "axis", "X");
  f.text(vlon, "long_name", "Longitude");
  f.text(vlon, "standard_name", "longitude");
  const int vlonb = f.var("lon_bnds", NC_DOUBLE, {dlon, dbnd});
  // Near-surface air temperature lies 2 m above the ground: a scalar coordinate.
  const bool height = !fixed && c.var->var == CmipVar::tas;
  if (height) {
    vheight = f.var("height", NC_DOUBLE, {});
    f.text(vheight, "units", "m");
    f.text(vheight, "axis", "Z");
    f.text(vheight, "positive", "up");
    f.text(vheight, "long_name", "height");
    f.text(vheight, "standard_name", "height");
  }

  const std::string name = fixed ? "sftlf" : c.var->name;
  std::vector<int> dims;
  std::vector<std::size_t> chunks;
  // Dimensions run time, plev, lat, lon. Each chunk holds one month, all levels and the whole
  // field.
  if (!fixed) {
    dims.push_back(dtime);
    chunks.push_back(1);
  }
  if (levels) {
    dims.push_back(dlev);
    chunks.push_back(kCmipLevels.size());
  }
  dims.insert(dims.end(), {dlat, dlon});
  chunks.insert(chunks.end(), {static_cast<std::size_t>(m.nlat), static_cast<std::size_t>(m.nlon)});
  const int v = f.var(name.c_str(), NC_FLOAT, dims);
  f.text(v, "standard_name", fixed ? "land_area_fraction" : c.var->standard_name);
  f.text(v, "long_name", fixed ? "Percentage of the grid cell occupied by land (including lakes)" : c.var->long_name);
  f.text(v, "units", fixed ? "%" : c.var->units);
  f.text(v, "cell_methods", fixed ? "area: mean" : "area: time: mean");
  f.text(v, "cell_measures", "area: areacella");
  if (height) f.text(v, "coordinates", "height");
  // no_fill 0 turns filling on, with kCmipFill as the fill value. missing_value repeats it as a
  // float.
  f.check(nc_def_var_fill(f.id(), v, 0, &kCmipFill), "_FillValue");
  f.check(nc_put_att_float(f.id(), v, "missing_value", NC_FLOAT, 1, &kCmipFill), "missing_value");
  compress(f, v, chunks);
  // No _QuantizeBitRound... attribute: netCDF-C 4.9.0 takes it for the
  // library's own quantize setting and then rounds on every read converted to
  // double, fill values included, which are then no longer fill values.
  if (!fixed) {
    f.text(v, "comment", "values rounded to " + std::to_string(kSignificantBits) + " significant bits");
  }
  global_attributes(f, m, name, fixed);
  // Leaves define mode; from here on only data is written.
  f.enddef();

  if (!fixed) {
    // Month index of the chunk's start, counted from January of kCmipFirstYear.
    const int first = 12 * (c.chunk.first_year - kCmipFirstYear);
    const std::size_t n = static_cast<std::size_t>(chunk_months(c.chunk));
    std::vector<double> t(n), tb(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
      const int month = first + static_cast<int>(k);
      tb[2 * k] = month_start(month);
      tb[2 * k + 1] = month_start(month + 1);
      // Each time stamp is the midpoint of its month's bounds.
      t[k] = 0.5 * (tb[2 * k] + tb[2 * k + 1]);
    }
    // time is one-dimensional and reads only count[0]. time_bnds uses both entries.
    const std::size_t start[2] = {0, 0}, count[2] = {n, 2};
    f.check(nc_put_vara_double(f.id(), vtime, start, count, t.data()), "time");
    f.check(nc_put_vara_double(f.id(), vtbnd, start, count, tb.data()), "time_bnds");
  }
  if (levels) f.check(nc_put_var_double(f.id(), vlev, kCmipLevels.data()), "plev");
  if (height) {
    const double two = 2.0;
    f.check(nc_put_var_double(f.id(), vheight, &two), "height");
  }
  f.check(nc_put_var_double(f.id(), vlat, g.lat.data()), "lat");
  f.check(nc_put_var_double(f.id(), vlatb, g.lat_bnds.data()), "lat_bnds");
  f.check(nc_put_var_double(f.id(), vlon, g.lon.data()), "lon");
  f.check(nc_put_var_double(f.id(), vlonb, g.lon_bnds.data()), "lon_bnds");
  // The counts match dims, so c.values must be laid out time, level, lat, lon to match.
  std::vector<std::size_t> start(dims.size(), 0), count;
  if (!fixed) count.push_back(static_cast<std::size_t>(chunk_months(c.chunk)));
  if (levels) count.push_back(kCmipLevels.size());
  count.insert(count.end(), {static_cast<std::size_t>(m.nlat), static_cast<std::size_t>(m.nlon)});
  f.check(nc_put_vara_float(f.id(), v, start.data(), count.data(), c.values.data()), name.c_str());
  f.close();
  if (std::rename(tmp.c_str(), c.path.c_str()) != 0) throw Fatal(" *** Error: cannot rename " + tmp + " to " + c.path);
}

}  // namespace

void write_cmip_model(const std::string& dir, const SampleGrid& standard, const CmipModel& m, std::mutex* library_lock) {
  // The record works on rows south first. The sample grid is therefore built on south-first
  // latitudes, and put_rows restores the file's order.
  const CmipGrid cg = cmip_grid(m);
  std::vector<double> lat_south_first(cg.lat);
  if (m.north_first) std::reverse(lat_south_first.begin(), lat_south_first.end());
  const SampleGrid grid = grid_from_standard(standard, cg.lon, lat_south_first, cg.weight);
  const CmipRecord record(grid, m);
  const std::size_t n = static_cast<std::size_t>(grid.points());
  std::vector<float> field(n);

  const auto write = [&](const FileContent& c) {
    // The optional lock covers only the netCDF writing. Building the values runs outside it, so
    // models on other threads are never blocked by it.
    std::unique_lock<std::mutex> lock;
    if (library_lock) lock = std::unique_lock<std::mutex>(*library_lock);
    write_file(m, cg, c);
  };
  for (const CmipVariable& v : cmip_monthly_variables()) {
    const std::size_t nlev = v.levels ? kCmipLevels.size() : 1;
    for (const CmipChunk& ch : kCmipChunks) {
      FileContent c{dir + "/" + cmip_monthly_file(m, v, ch), &v, ch, {}};
      const int months = chunk_months(ch);
      const int first = 12 * (ch.first_year - kCmipFirstYear);
      // One variable and chunk: months × levels × points values, with each field at offset (k·nlev
      // + l)·n.
      c.values.resize(n * nlev * static_cast<std::size_t>(months));
      for (int k = 0; k < months; ++k) {
        for (std::size_t l = 0; l < nlev; ++l) {
          record.month(v.var, first + k, static_cast<int>(l), field.data());
          // Rounded in the record's row order before reordering; the order does not change the
          // values.
          for (float& x : field) x = bit_round(x);
          put_rows(m, field, c.values.data() + (static_cast<std::size_t>(k) * nlev + l) * n);
        }
      }
      write(c);
    }
  }
  // The land-fraction file has no time or levels, only one field of land percentages.
  FileContent fx{dir + "/" + cmip_fixed_file(m), nullptr, {0, 0}, std::vector<float>(n)};
  record.land_percent(field.data());
  put_rows(m, field, fx.values.data());
  write(fx);
}

}  // namespace vantor::sample
