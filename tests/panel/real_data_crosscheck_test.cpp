// Real model output through the field fetch and the area-mean line, checked against CDO.
//
// The histories are those of Debian's libncarg-data package, both on a T42
// grid (128 x 64 Gaussian latitudes) and neither in the model's own form, so
// the fetch reads them by their coordinates:
//  - vinth2p.nc: temperature T on 18 hybrid levels (K) and surface pressure
//    PS (Pa), two samples on days 107 and 108 after 0049-09-01 (17 and 18
//    December), longitudes from 0 with the first column centred on 0. Period
//    12 is both samples, one day each.
//  - uv300.nc: the 300 mb winds of January and July on a month-of-year axis,
//    longitudes from -180. Period 1 is its first sample.
// The field fetch places the columns from longitude 0, turns the rows south
// to north, takes the cell edges midway between the file's centres (the
// outer latitude edges at the poles) and averages over those edges onto the
// 96 x 48 standard grid. CDO reads the same coordinates itself and its
// remapcon averages onto a grid description written from this program's own
// grid tables (cell centres and edges, as the overlay map places the standard
// grid). Asked to work and write in double precision (--double -b F64), CDO
// agrees with the fetch to rounding; the bound below leaves room for single
// precision all the same.
//
// The area-mean line weights the rows as equal latitude bands, not by the
// Gaussian rows' true areas, so its "globe=" is not the area mean that CDO's
// fldmean gives on the history's own field; it differs by what was measured,
// not more.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_catalogue.h"
#include "history/grid_catalogue.h"
#include "history/history_reader.h"
#include "stats/area_means.h"
#include "support/cdo_reference.h"
#include "support/temp_dir.h"
#include "text/arrays.h"
#include "text/fatal.h"
#include "text/fixed_text.h"
#include "support/read_value.h"

namespace vantor {
namespace {

using test::on_path;
using test::standard_grid_description;

namespace fs = std::filesystem;

constexpr const char* kData = "/usr/share/ncarg/data/cdf/";
constexpr double kDeg = 180.0 / 3.14159265358979323846;

// The values of variable `var` of a netCDF file CDO wrote.
std::vector<double> read_values(const std::string& file, const char* var) {
  int ncid = 0, vid = 0, ndims = 0;
  std::vector<double> v;
  if (nc_open(file.c_str(), NC_NOWRITE, &ncid) != NC_NOERR) return v;
  if (nc_inq_varid(ncid, var, &vid) == NC_NOERR && nc_inq_varndims(ncid, vid, &ndims) == NC_NOERR) {
    int dims[NC_MAX_VAR_DIMS];
    nc_inq_vardimid(ncid, vid, dims);
    size_t n = 1;
    for (int d = 0; d < ndims; ++d) {
      size_t len = 0;
      nc_inq_dimlen(ncid, dims[d], &len);
      n *= len;
    }
    v.resize(n);
    if (nc_get_var_double(ncid, vid, v.data()) != NC_NOERR) v.clear();
  }
  nc_close(ncid);
  return v;
}

// One panel's field and the same field as CDO picks it from the history.
struct Case {
  const char* file;    // in kData, without ".nc"
  const char* name;    // history variable
  int period, lev;     // as the panel line asks; lev 0: a variable without levels
  const char* pick;    // the CDO operators choosing the same samples (and level)
  double scale, offset;  // panel value = file value * scale + offset
  const char* units;   // the panel's units text
  double true_mean;    // bound on |"globe=" - CDO's fldmean of the history field|
};

// Measured (CDO 2.1.1, in the panel's units; "globe=" against fldmean of
// the history's own field):
//                              against remapcon       "globe="  fldmean
//   T lev 11, December (deg C)  mean 5.5e-14 max 1e-12   -17.387  -17.585
//   T lev 18, December (deg C)  mean 6.2e-14 max 9.7e-13  12.027   11.799
//   PS, December (mb)           mean 4.9e-13 max 1.9e-11 984.927  984.374
//   U, January (m/s)            mean 4e-14 max 6.3e-13    15.228   15.181
// Level 11 is the hybrid level 501 (about 500 mb), level 18 the hybrid level
// 993, near the ground.
const Case kCases[] = {
    {"vinth2p", "T", 12, 11, "-timmean -selmon,12 -sellevidx,11 -selname,T", 1.0, -273.16, "@S@o@N@C", 0.22},
    {"vinth2p", "T", 12, 18, "-timmean -selmon,12 -sellevidx,18 -selname,T", 1.0, -273.16, "@S@o@N@C", 0.25},
    {"vinth2p", "PS", 12, 0, "-timmean -selmon,12 -selname,PS", 0.01, 0.0, "mb", 0.6},
    {"uv300", "U", 1, 0, "-seltimestep,1 -selname,U", 1.0, 0.0, "m/s", 0.06},
};

// Single precision of a CDO output in the panel's units (T about 300 K, PS
// about 1.0e5 Pa): a half-column shift, a row left out or a conversion with
// 273.15 for 273.16 goes far past it.
constexpr double kAgree = 1e-5;

class RealDataCrossCheck : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string cdo;
  RunCatalogue cat;
  std::unique_ptr<OverlayMap> map = std::make_unique<OverlayMap>();
  std::unique_ptr<HistoryReader> reader;
  std::unique_ptr<LandMask> imap = std::make_unique<LandMask>();

  void SetUp() override {
    for (const char* f : {"vinth2p", "uv300"}) {
      if (!fs::exists(std::string(kData) + f + ".nc")) {
        GTEST_SKIP() << "needs " << kData << f << ".nc from the Debian package libncarg-data "
                     << "(scripts/setup.sh installs it)";
      }
    }
    cdo = on_path("cdo");
    if (cdo.empty()) GTEST_SKIP() << "needs cdo from the Debian package cdo (scripts/setup.sh installs it)";
    init_catalogue(cat, SiteConfig{});
    cat.slot(1) = std::string(kData) + "vinth2p";
    cat.slot(2) = std::string(kData) + "uv300";
    reader = std::make_unique<HistoryReader>(cat, *map);
    std::ofstream(dir.file("standard.txt")) << standard_grid_description();
  }

  // The panel's field of case `c` through the field fetch, with its units.
  std::unique_ptr<Field> fetch(const Case& c, Units30& units) {
    auto field = std::make_unique<Field>();
    int nlon = 0, nlat = 0;
    SourceDescription source;
    const int slot = std::string(c.file) == "vinth2p" ? 1 : 2;
    try {
      test::take(reader->readfiel2({Name8(c.name), c.period, slot, std::max(c.lev, 1)}), field->data(), *imap, units, nlon, nlat, source);
    } catch (const Fatal& f) {
      ADD_FAILURE() << f.joined();
      return nullptr;
    }
    EXPECT_EQ(nlon, 96);
    EXPECT_EQ(nlat, 48);
    return field;
  }

  // Runs cdo with `args` (file names relative to the temporary directory) and
  // returns the values of `var` in the netCDF file it wrote.
  std::vector<double> run_cdo(const std::string& args, const char* var) {
    const std::string out = dir.file("out.nc");
    fs::remove(out);
    const std::string cmd = "cd '" + dir.path().string() + "' && '" + cdo + "' -s -O --double -b F64 -f nc " + args +
                            " out.nc > cdo.log 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(dir.file("cdo.log"));
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << cmd << "\n" << said;
    return read_values(out, var);
  }
};

struct Diff {
  double mean = 0, max = 0;
};

Diff compare(const double* ours, const std::vector<double>& theirs) {
  Diff d;
  for (size_t p = 0; p < theirs.size(); ++p) {
    const double a = std::fabs(ours[p] - theirs[p]);
    d.mean += a;
    d.max = std::max(d.max, a);
  }
  d.mean /= static_cast<double>(theirs.size());
  return d;
}

// The "globe=" mean of the area-mean line of a 96 x 48 field.
double globe(const double* field, const LandMask& imap) {
  const std::string line = globmean_line(std::span<const double>(field, 4608),
                                         std::span<const std::int32_t>(imap.data(), 4608), 96, 48);
  return std::stod(line.substr(6, 8));
}

TEST_F(RealDataCrossCheck, RegriddedPanelsAgreeWithCdoRemapconOnTheFilesOwnCoordinates) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.name + " period " + std::to_string(c.period) + " level " +
                 std::to_string(c.lev));
    Units30 units;
    const auto field = fetch(c, units);
    if (!field) continue;
    EXPECT_TRUE(units == c.units) << units.str();

    const std::string pick = " " + std::string(c.pick) + " " + kData + c.file + ".nc";
    auto cdo_field = [&](const std::string& op) {
      std::vector<double> v = run_cdo(op + pick, c.name);
      for (double& x : v) x = x * c.scale + c.offset;
      return v;
    };
    const auto theirs = cdo_field("remapcon,standard.txt");
    const auto truth = cdo_field("fldmean");
    ASSERT_EQ(theirs.size(), 4608u);
    ASSERT_EQ(truth.size(), 1u);

    const Diff d = compare(field->data(), theirs);
    EXPECT_LT(d.max, kAgree);
    // The area-mean line of the two fields is the same to the printed 3
    // decimals, whichever way the last one rounds.
    const double g = globe(field->data(), *imap);
    EXPECT_LE(std::fabs(g - globe(theirs.data(), *imap)), 0.0015);
    EXPECT_LT(std::fabs(g - truth[0]), c.true_mean);
    std::printf("  %-7s %-2s period %2d lev %2d: against remapcon mean %.2g max %.2g; globe= %.3f, true mean %.3f\n",
                c.file, c.name, c.period, c.lev, d.mean, d.max, g, truth[0]);
  }
}

// Both samples of vinth2p.nc fall in December: the whole record (period 0)
// is December's mean, and January has no sample to give.
TEST_F(RealDataCrossCheck, PeriodsOfTheHistoryAreItsCalendarMonths) {
  Units30 units;
  const auto december = fetch(kCases[2], units);
  Case whole = kCases[2];
  whole.period = 0;
  const auto all = fetch(whole, units);
  ASSERT_TRUE(december && all);
  for (int p = 0; p < 4608; ++p) EXPECT_EQ(all->data()[p], december->data()[p]) << "point " << p;

  auto field = std::make_unique<Field>();
  int nlon = 0, nlat = 0;
  SourceDescription source;
  try {
    test::take(reader->readfiel2({Name8("PS"), 1, 1, 1}), field->data(), *imap, units, nlon, nlat, source);
    ADD_FAILURE() << "January of a history without a January sample was read";
  } catch (const Fatal& f) {
    const std::string said = f.joined();
    EXPECT_NE(said.find(std::string(kData) + "vinth2p.nc"), std::string::npos) << said;
    EXPECT_NE(said.find("no sample of January"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace vantor
