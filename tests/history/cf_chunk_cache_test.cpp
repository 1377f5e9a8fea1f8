// Reading by coordinates leaves no chunk in the netCDF library's cache: a
// variable read slice by slice has its chunk cache turned off, except where a
// compressed chunk holds several slices, which keeps room for the chunks of
// one slice. Every storage layout of one record gives the same means.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <string>
#include <vector>

#include "history/cf_field_reader.h"
#include "support/temp_dir.h"
#include "support/nc_builder.h"

namespace vantor {
namespace {

constexpr int kNlon = 36, kNlat = 18, kSamples = 24;



// How the record's variable is stored.
struct Layout {
  const char* what;
  int format;  // NC_CLASSIC_MODEL | NC_NETCDF4, or 0 (CDF-1)
  bool chunked = false;
  std::size_t chunk[3] = {0, 0, 0};  // time, lat, lon
  bool deflated = false;
};

// Two years of monthly float `tas` (noleap, time bounds) on a 10-degree grid.
void write_record(const std::string& path, const Layout& l) {
  test::NcBuilder f(path, NC_CLOBBER | l.format);
  const int dt = f.dim("time", kSamples), db = f.dim("bnds", 2), dy = f.dim("lat", kNlat), dx = f.dim("lon", kNlon);
  const int vt = f.var("time", NC_DOUBLE, {dt});
  f.text(vt, "bounds", "time_bnds");
  f.text(vt, "units", "days since 1850-01-01");
  f.text(vt, "calendar", "noleap");
  const int vtb = f.var("time_bnds", NC_DOUBLE, {dt, db});
  const int vy = f.var("lat", NC_DOUBLE, {dy});
  f.text(vy, "units", "degrees_north");
  const int vx = f.var("lon", NC_DOUBLE, {dx});
  f.text(vx, "units", "degrees_east");
  const int v = f.var("tas", NC_FLOAT, {dt, dy, dx});
  f.text(v, "units", "K");
  if (l.format != 0) {
    f.storage(v, l.chunked ? std::vector<std::size_t>(l.chunk, l.chunk + 3) : std::vector<std::size_t>{},
              l.deflated ? 1 : 0);
  }
  std::vector<double> lat(kNlat), lon(kNlon);
  for (int j = 0; j < kNlat; ++j) lat[j] = -85.0 + 10.0 * j;
  for (int i = 0; i < kNlon; ++i) lon[i] = 5.0 + 10.0 * i;
  f.values(vy, lat);
  f.values(vx, lon);
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<double> values, time, bounds;
  double day = 0.0;
  for (int t = 0; t < kSamples; ++t) {
    for (int j = 0; j < kNlat; ++j) {
      for (int i = 0; i < kNlon; ++i) {
        values.push_back(
            static_cast<float>(250.0 + 0.37 * j + 0.11 * i + 1.3 * (t % 12) + 0.07 * t + 0.01 * ((i * j + t) % 7)));
      }
    }
    bounds.push_back(day);
    bounds.push_back(day + kDays[t % 12]);
    time.push_back(0.5 * (bounds[bounds.size() - 2] + bounds.back()));
    day = bounds.back();
  }
  f.values(v, values);
  f.values(vt, time);
  f.values(vtb, bounds);
  f.close();
}

struct Read {
  std::vector<std::vector<double>> fields;  // annual, January, DJF
  std::size_t cache_size = 0;               // the variable's chunk cache after the reads (netCDF-4 only)
  bool has_cache = false;
};

Read read_all(const std::string& path) {
  Read r;
  int nc = -1;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  {
    CfFieldReader reader(nc, path);
    for (const auto& [period, seasons] : {std::pair{0, false}, std::pair{1, false}, std::pair{1, true}}) {
      CfFieldRequest q;
      q.variable = "tas";
      q.period = period;
      q.seasons = seasons;
      const CfFieldResult got = reader.read(q);
      EXPECT_TRUE(got.found);
      r.fields.push_back(got.field);
    }
  }
  int v = -1, format = 0;
  nc_inq_varid(nc, "tas", &v);
  nc_inq_format(nc, &format);
  std::size_t nelems = 0;
  float preemption = 0.0f;
  if (format == NC_FORMAT_NETCDF4 || format == NC_FORMAT_NETCDF4_CLASSIC) {
    r.has_cache = nc_get_var_chunk_cache(nc, v, &r.cache_size, &nelems, &preemption) == NC_NOERR;
  }
  nc_close(nc);
  return r;
}

TEST(ChunkCache, EveryLayoutReadsTheSameAndKeepsNoChunkItNeedsNoMore) {
  const int nc4 = NC_NETCDF4 | NC_CLASSIC_MODEL;
  const std::size_t one_chunk_of_four = sizeof(float) * 12 * (kNlat / 2) * (kNlon / 2);
  const struct {
    Layout layout;
    std::size_t cache;  // the chunk cache expected after the reads, bytes
  } cases[] = {
      {{"classic", 0}, 0},
      {{"netCDF-4, contiguous", nc4}, 0},
      {{"one chunk a sample", nc4, true, {1, kNlat, kNlon}}, 0},
      {{"one deflated chunk a sample", nc4, true, {1, kNlat, kNlon}, true}, 0},
      {{"a chunk of twelve samples", nc4, true, {12, kNlat, kNlon}}, 0},
      // Each slice spans four deflated chunks of twelve samples: room for the four.
      {{"deflated chunks of twelve samples, a quarter of the grid", nc4, true, {12, kNlat / 2, kNlon / 2}, true},
       4 * one_chunk_of_four},
  };
  test::TempDir dir;
  Read reference;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout.what);
    const std::string path = dir.file(std::string(c.layout.what) + ".nc");
    write_record(path, c.layout);
    const Read r = read_all(path);
    ASSERT_EQ(r.fields.size(), 3u);
    if (reference.fields.empty()) {
      reference = r;
    } else {
      EXPECT_EQ(r.fields, reference.fields);
    }
    if (c.layout.format != 0 && c.layout.chunked) {
      ASSERT_TRUE(r.has_cache);
      EXPECT_EQ(r.cache_size, c.cache);
    }
  }
}

}  // namespace
}  // namespace vantor
