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

namespace vantor {
namespace {

constexpr int kNlon = 36, kNlat = 18, kSamples = 24;

void check(int status, const std::string& what) { ASSERT_EQ(status, NC_NOERR) << what << ": " << nc_strerror(status); }

void text(int nc, int var, const char* name, const std::string& value) {
  check(nc_put_att_text(nc, var, name, value.size(), value.c_str()), name);
}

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
  int nc = -1;
  check(nc_create(path.c_str(), NC_CLOBBER | l.format, &nc), path);
  int dt, db, dy, dx;
  check(nc_def_dim(nc, "time", kSamples, &dt), "time");
  check(nc_def_dim(nc, "bnds", 2, &db), "bnds");
  check(nc_def_dim(nc, "lat", kNlat, &dy), "lat");
  check(nc_def_dim(nc, "lon", kNlon, &dx), "lon");
  int vt, vtb, vy, vx, v;
  const int tb_dims[2] = {dt, db}, dims[3] = {dt, dy, dx};
  check(nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt), "time");
  text(nc, vt, "bounds", "time_bnds");
  text(nc, vt, "units", "days since 1850-01-01");
  text(nc, vt, "calendar", "noleap");
  check(nc_def_var(nc, "time_bnds", NC_DOUBLE, 2, tb_dims, &vtb), "time_bnds");
  check(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dy, &vy), "lat");
  text(nc, vy, "units", "degrees_north");
  check(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dx, &vx), "lon");
  text(nc, vx, "units", "degrees_east");
  check(nc_def_var(nc, "tas", NC_FLOAT, 3, dims, &v), "tas");
  text(nc, v, "units", "K");
  if (l.format != 0) {
    if (l.chunked) {
      check(nc_def_var_chunking(nc, v, NC_CHUNKED, l.chunk), "chunking");
    } else {
      check(nc_def_var_chunking(nc, v, NC_CONTIGUOUS, nullptr), "contiguous");
    }
    if (l.deflated) check(nc_def_var_deflate(nc, v, 1, 1, 1), "deflation");
  }
  check(nc_enddef(nc), "define mode");
  std::vector<double> lat(kNlat), lon(kNlon);
  for (int j = 0; j < kNlat; ++j) lat[j] = -85.0 + 10.0 * j;
  for (int i = 0; i < kNlon; ++i) lon[i] = 5.0 + 10.0 * i;
  check(nc_put_var_double(nc, vy, lat.data()), "lat");
  check(nc_put_var_double(nc, vx, lon.data()), "lon");
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<float> slice(static_cast<std::size_t>(kNlon) * kNlat);
  double day = 0.0;
  for (int t = 0; t < kSamples; ++t) {
    for (int j = 0; j < kNlat; ++j) {
      for (int i = 0; i < kNlon; ++i) {
        slice[static_cast<std::size_t>(j) * kNlon + i] =
            static_cast<float>(250.0 + 0.37 * j + 0.11 * i + 1.3 * (t % 12) + 0.07 * t + 0.01 * ((i * j + t) % 7));
      }
    }
    const std::size_t start[3] = {static_cast<std::size_t>(t), 0, 0}, count[3] = {1, kNlat, kNlon};
    check(nc_put_vara_float(nc, v, start, count, slice.data()), "tas");
    const double tb[2] = {day, day + kDays[t % 12]}, mid = 0.5 * (tb[0] + tb[1]);
    day = tb[1];
    const std::size_t ts[1] = {static_cast<std::size_t>(t)}, tc[1] = {1};
    check(nc_put_vara_double(nc, vt, ts, tc, &mid), "time");
    const std::size_t bs[2] = {static_cast<std::size_t>(t), 0}, bc[2] = {1, 2};
    check(nc_put_vara_double(nc, vtb, bs, bc, tb), "time_bnds");
  }
  check(nc_close(nc), path);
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
