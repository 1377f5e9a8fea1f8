// Real model output through the field fetch and the area-mean line, checked against CDO.
//
// The history is vinth2p.nc of Debian's libncarg-data package: two samples
// (days 107 and 108 after 0049-09-01) of a T42 (128 x 64 Gaussian) atmosphere
// model run with temperature T on 18 hybrid levels (K) and surface pressure PS
// (Pa); sample 1 is compared. The field fetch averages it
// onto the 96 x 48 standard grid over its overlay map; CDO's remapcon does the
// same onto a grid description written from this program's own grid tables
// (cell centres and edges, the first column centred half a cell east of
// longitude 0 as the program places it).
//
// The two are not identical, for known reasons:
//  - CDO's field is single precision (its netCDF output), ours double: a few
//    1e-5 degrees or mb.
//  - On its own, CDO takes the history's cell positions from the file: column
//    1 centred on longitude 0 and latitude edges of its own making. The field
//    fetch never reads coordinates; it takes column 1 of a 128-column grid
//    centred 1.40625 degrees east of longitude 0 (a cell from 0 to 2.8125
//    degrees) and latitude edges at the sine of the neighbours' mean latitude.
//    Given those same cells (setgrid), CDO and the overlay map agree to
//    rounding; on the file's own coordinates they differ by the half-column
//    shift where the field changes fast along a latitude circle (steep
//    mountains, which the surface pressure and the hybrid levels follow).
//  - The area-mean line weights the rows as equal latitude bands, not by the
//    Gaussian rows' true areas, so its "globe=" is not the area mean that CDO's
//    fldmean gives on the same field.
// The bounds below sit a little above what was measured (see each case); a
// change of the overlay map, the edges or the unit conversion (273.15 for
// 273.16, say) goes past them.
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
#include "support/temp_dir.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHistory = "/usr/share/ncarg/data/cdf/vinth2p";  // + ".nc"
constexpr double kDeg = 180.0 / 3.14159265358979323846;

// The program named `name` on PATH, or empty.
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    const fs::path p = fs::path(d.empty() ? "." : d) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

// A CDO grid description of an nlon x nlat grid as the program places it:
// centres and edges from the grid catalogue, rows south to north. The latitude
// edges of the standard grid are those of the coarse side of a pair, those of
// a history grid those of the fine side.
std::string grid_description(int nlon, int nlat, bool coarse) {
  std::vector<double> phi(static_cast<size_t>(nlat)), w(phi.size()), s(phi.size() + 1);
  std::vector<double> lam(static_cast<size_t>(nlon)), b(lam.size() + 1);
  grid_latitudes(nlat, phi.data(), w.data());
  (coarse ? coarse_lat_edges : fine_lat_edges)(nlat, phi.data(), s.data());
  grid_longitudes(nlon, false, lam.data(), b.data());
  std::ostringstream o;
  o.precision(15);
  o << "gridtype = lonlat\ngridsize = " << nlon * nlat << "\nxsize = " << nlon << "\nysize = " << nlat
    << "\nxname = lon\nxunits = degrees_east\nyname = lat\nyunits = degrees_north\nxvals =";
  for (double v : lam) o << ' ' << v * kDeg;
  o << "\nxbounds =";
  for (size_t i = 0; i < lam.size(); ++i) o << ' ' << b[i] * kDeg << ' ' << b[i + 1] * kDeg;
  o << "\nyvals =";
  for (double v : phi) o << ' ' << v * kDeg;
  o << "\nybounds =";
  for (size_t j = 0; j < phi.size(); ++j) {
    o << ' ' << std::asin(std::clamp(s[j], -1.0, 1.0)) * kDeg << ' '
      << std::asin(std::clamp(s[j + 1], -1.0, 1.0)) * kDeg;
  }
  o << '\n';
  return o.str();
}

// The values of the only variable `var` of a netCDF file CDO wrote.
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

class RealDataCrossCheck : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string cdo;
  RunCatalogue cat;
  std::unique_ptr<OverlayMap> map = std::make_unique<OverlayMap>();
  std::unique_ptr<HistoryReader> reader;
  std::unique_ptr<LandMask> imap = std::make_unique<LandMask>();

  void SetUp() override {
    if (!fs::exists(std::string(kHistory) + ".nc")) {
      GTEST_SKIP() << "needs " << kHistory << ".nc from the Debian package libncarg-data "
                   << "(scripts/setup.sh installs it)";
    }
    cdo = on_path("cdo");
    if (cdo.empty()) GTEST_SKIP() << "needs cdo from the Debian package cdo (scripts/setup.sh installs it)";
    init_catalogue(cat, SiteConfig{});
    cat.slot(1) = kHistory;
    reader = std::make_unique<HistoryReader>(cat, *map);
    std::ofstream(dir.file("standard.txt")) << grid_description(96, 48, true);
    std::ofstream(dir.file("t42.txt")) << grid_description(128, 64, false);
  }

  // Runs cdo with `args` (file names relative to the temporary directory) and
  // returns the values of `var` in the netCDF file it wrote.
  std::vector<double> run_cdo(const std::string& args, const char* var) {
    const std::string out = dir.file("out.nc");
    fs::remove(out);
    const std::string cmd = "cd '" + dir.path().string() + "' && '" + cdo + "' -s -O -f nc " + args +
                            " out.nc > cdo.log 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(dir.file("cdo.log"));
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << cmd << "\n" << said;
    return read_values(out, var);
  }
};

// One panel's field: history variable, level, and the conversion from the
// file's units to the panel's.
struct Case {
  const char* name;
  int lev;               // 0: a variable without levels
  double scale, offset;  // panel value = file value * scale + offset
  const char* units;     // the panel's units text
  // Bounds on the mean and largest absolute point difference against CDO on
  // the program's own cells and against CDO on the file's coordinates, and on
  // the difference of "globe=" from CDO's true area mean of the history field.
  double own_mean, own_max, file_mean, file_max, true_mean;
};

// Measured (CDO 2.1.1, sample 1 of vinth2p.nc, in the panel's units):
//                     own cells            file's coordinates      "globe=" against fldmean
//   T lev 11 (deg C)  mean 5.4e-6 max 1.5e-5  mean 0.297 max 5.07  -17.360 against -17.557
//   T lev 18 (deg C)  mean 7.0e-6 max 1.5e-5  mean 0.345 max 3.89   12.020 against  11.791
//   PS (mb)           mean 1.9e-5 max 3.9e-5  mean 3.32  max 83.1  984.930 against 984.371
// The largest differences on the file's coordinates are at steep mountains
// (the Andes, the Ethiopian highlands), where the hybrid levels and the surface
// pressure follow the ground and half a column matters most. Level 11 is the
// hybrid level 501 (about 500 mb), level 18 the hybrid level 993.
const Case kCases[] = {
    {"T", 11, 1.0, -273.16, "@S@o@N@C", 2e-5, 5e-5, 0.33, 5.6, 0.22},
    {"T", 18, 1.0, -273.16, "@S@o@N@C", 2e-5, 5e-5, 0.38, 4.3, 0.25},
    {"PS", 0, 0.01, 0.0, "mb", 5e-5, 1e-4, 3.7, 92.0, 0.62},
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

TEST_F(RealDataCrossCheck, RegriddedPanelsAgreeWithCdoRemapcon) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.lev));
    auto field = std::make_unique<Field>();
    Units30 units;
    int nlon = 0, nlat = 0, iflag = 0;
    SourceDescription source;
    reader->readfiel2({Name8(c.name), 1, 1, std::max(c.lev, 1)}, {field->data(), *imap, units, nlon, nlat, iflag, source});
    ASSERT_EQ(nlon, 96);
    ASSERT_EQ(nlat, 48);
    EXPECT_TRUE(units == c.units) << units.str();

    // The same sample (and level) of the history, converted to the panel's units.
    std::string pick = " -seltimestep,1 -selname," + std::string(c.name) + " " + kHistory + ".nc";
    if (c.lev > 0) pick = " -sellevidx," + std::to_string(c.lev) + pick;
    auto cdo_field = [&](const std::string& op) {
      std::vector<double> v = run_cdo(op + pick, c.name);
      for (double& x : v) x = x * c.scale + c.offset;
      return v;
    };
    const auto own = cdo_field("remapcon,standard.txt -setgrid,t42.txt");
    const auto file = cdo_field("remapcon,standard.txt");
    const auto truth = cdo_field("fldmean");
    ASSERT_EQ(own.size(), 4608u);
    ASSERT_EQ(file.size(), 4608u);
    ASSERT_EQ(truth.size(), 1u);

    const Diff d_own = compare(field->data(), own);
    EXPECT_LT(d_own.mean, c.own_mean);
    EXPECT_LT(d_own.max, c.own_max);
    const Diff d_file = compare(field->data(), file);
    EXPECT_LT(d_file.mean, c.file_mean);
    EXPECT_LT(d_file.max, c.file_max);
    // Both averages keep every row's mean, and the line weighs rows alike, so
    // the shift along the rows leaves "globe=" as it is: equal to the printed
    // 3 decimals, whichever way the last one rounds.
    const double g = globe(field->data(), *imap);
    EXPECT_LE(std::fabs(g - globe(file.data(), *imap)), 0.0015);
    EXPECT_LT(std::fabs(g - truth[0]), c.true_mean);
    std::printf("  %-2s lev %2d: own cells mean %.2g max %.2g; file's coordinates mean %.3g max %.3g; "
                "globe= %.3f, true mean %.3f\n",
                c.name, c.lev, d_own.mean, d_own.max, d_file.mean, d_file.max, g, truth[0]);
  }
}

}  // namespace
}  // namespace vantor
