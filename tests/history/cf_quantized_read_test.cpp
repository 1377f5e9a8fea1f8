// A file whose writer rounded its values with the library's quantize setting
// (netCDF-C 4.9: the _QuantizeBitRound... attribute) reads with its fill
// values as no data. netCDF-C 4.9.0 rounds again when a float variable is
// read converted to double, and a fill value rounded so is a number of about
// 1e20 that no mark of no data matches: it was averaged into the map.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <string>
#include <vector>

#include "history/cf_field_reader.h"
#include "history/cf_regrid.h"
#include "support/temp_dir.h"

namespace vantor {
namespace {

void ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

// An 8 x 4 global map of `value`, fill values in the four columns of the
// eastern half, written netCDF-4 with quantize mode `mode` (12 bits for
// bit rounding, 3 digits for the others) when `mode` is not NC_NOQUANTIZE;
// with a time axis of one sample when `timed`.
void write_map(const std::string& path, int mode, float value, bool timed) {
  int nc = -1, dt = -1, dy = -1, dx = -1, vy = -1, vx = -1, vt = -1, v = -1;
  ok(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &nc));
  if (timed) ok(nc_def_dim(nc, "time", NC_UNLIMITED, &dt));
  ok(nc_def_dim(nc, "lat", 4, &dy));
  ok(nc_def_dim(nc, "lon", 8, &dx));
  if (timed) {
    ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt));
    ok(nc_put_att_text(nc, vt, "units", 21, "days since 2000-01-01"));
    ok(nc_put_att_text(nc, vt, "calendar", 6, "noleap"));
  }
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dy, &vy));
  ok(nc_put_att_text(nc, vy, "units", 13, "degrees_north"));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dx, &vx));
  ok(nc_put_att_text(nc, vx, "units", 12, "degrees_east"));
  const int dims[3] = {dt, dy, dx};
  ok(nc_def_var(nc, "tas", NC_FLOAT, timed ? 3 : 2, timed ? dims : dims + 1, &v));
  ok(nc_put_att_text(nc, v, "units", 1, "K"));
  const float fill = 1.0e20f;
  ok(nc_def_var_fill(nc, v, 0, &fill));
  if (mode != NC_NOQUANTIZE) ok(nc_def_var_quantize(nc, v, mode, mode == NC_QUANTIZE_BITROUND ? 12 : 3));
  ok(nc_enddef(nc));
  const double lat[4] = {-67.5, -22.5, 22.5, 67.5};
  double lon[8];
  for (int i = 0; i < 8; ++i) lon[i] = 45.0 * i;
  ok(nc_put_var_double(nc, vy, lat));
  ok(nc_put_var_double(nc, vx, lon));
  std::vector<float> f(32);
  for (int k = 0; k < 32; ++k) f[static_cast<std::size_t>(k)] = k % 8 < 4 ? fill : value;
  if (timed) {
    const std::size_t s0[1] = {0}, c1[1] = {1};
    const double t = 15.5;
    ok(nc_put_vara_double(nc, vt, s0, c1, &t));
    const std::size_t start[3] = {0, 0, 0}, count[3] = {1, 4, 8};
    ok(nc_put_vara_float(nc, v, start, count, f.data()));
  } else {
    ok(nc_put_var_float(nc, v, f.data()));
  }
  ok(nc_close(nc));
}

TEST(CfQuantizedRead, FillValuesOfAQuantizedFileStayNoData) {
  test::TempDir dir;
  struct Case {
    int mode;
    bool timed;
  };
  for (const Case c : {Case{NC_NOQUANTIZE, false}, Case{NC_QUANTIZE_BITROUND, false}, Case{NC_QUANTIZE_BITROUND, true},
                       Case{NC_QUANTIZE_GRANULARBR, true}, Case{NC_QUANTIZE_BITGROOM, true}}) {
    const std::string path = dir.file("q" + std::to_string(c.mode) + (c.timed ? "t" : "") + ".nc");
    write_map(path, c.mode, 280.0f, c.timed);
    int nc = -1;
    ok(nc_open(path.c_str(), NC_NOWRITE, &nc));
    CfFieldReader reader(nc, path);
    const CfFieldResult got = reader.read({"tas", c.timed ? 1 : 0, false, 1});
    nc_close(nc);
    ASSERT_TRUE(got.found);
    // Every cell is the western half's value (as the writer rounded it) or,
    // where only fill values lie under it, without value.
    int missing = 0, valued = 0;
    for (double v : got.field) {
      if (v == kMissing) {
        ++missing;
      } else {
        ++valued;
        ASSERT_NEAR(v, 280.0, 0.5) << path;
      }
    }
    EXPECT_GT(missing, 0) << path;
    EXPECT_GT(valued, 0) << path;
  }
}

}  // namespace
}  // namespace vantor
