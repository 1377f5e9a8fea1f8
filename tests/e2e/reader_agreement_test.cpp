// A file's numbers never depend on which reader opens it. Files of other
// programs on grids the model could have written (regular grids whose first
// column lies half a cell east of longitude 0, the Gaussian grids of 40, 48
// and 64 rows) are written twice: as such, and with their columns rolled half
// way round (first column near -180), which no grid of the model has. Both
// must give the same panels in data_gcm.nc (to 1e-9 relative) and the same
// lines of out_gcm, or both be refused naming the file.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_rig.h"
#include "history/grid_catalogue.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"

namespace vantor::e2e {
namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;
constexpr double kRadPerDeg = std::numbers::pi / 180.0;

struct Grid {
  int nlon, nlat;
};

// Days of the months of a year of 365 days.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// What one file holds: a variable on the grid, its samples and levels.
struct FileCase {
  std::string name;                   // names the case in a failure
  std::string variable = "tas";
  std::string units = "K";
  // Value at longitude (degrees, any turn), latitude (degrees), sample k and level index l (0-based).
  std::function<double(double, double, int, int)> value = [](double lon, double lat, int k, int) {
    return 285.0 + 12.0 * std::cos(lat * kRadPerDeg) + 3.0 * std::sin(lon * kRadPerDeg) + 0.5 * (k % 12);
  };
  // No data where this says so (written as _FillValue); null: every cell holds data.
  std::function<bool(double, double)> gap;
  std::string calendar = "noleap";
  std::string time_units = "days since 2000-01-01";
  int first_month = 1;  // calendar month of the first sample, of year 2000
  int samples = 12;
  int first_year = 2000;
  bool bounds = true;
  bool hours = false;              // times in hours instead of days
  std::string level_dim;           // "lev" or "plev": a level axis of three pressures
  std::string level_units = "Pa";  // its units
  std::string extra_site;          // lines added to vantor.site
  std::vector<std::string> panels; // request panels (panel_line texts)
  bool refused = false;            // the file is refused, whichever reader opens it
};

// Month starts of sample k in days since the start of the first sample's year
// (each month as long as the calendar makes it; julian and standard years of
// 2000.. counted exactly: 2000 and 2004 leap).
double month_start(const FileCase& c, int k, double* length) {
  double t = 0.0;
  int year = c.first_year, month = c.first_month;
  auto days_in = [&](int y, int m) {
    if (c.calendar == "360_day") return 30;
    if (c.calendar == "noleap") return kMonthDays[m - 1];
    const bool leap = y % 4 == 0 && (c.calendar == "julian" || y % 100 != 0 || y % 400 == 0);
    return kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
  };
  // Days from 1 January of the first year to the first sample.
  for (int m = 1; m < month; ++m) t += days_in(year, m);
  for (int s = 0; s < k; ++s) {
    t += days_in(year, month);
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  *length = days_in(year, month);
  return t;
}

// Writes the case on `grid`, its columns starting half a cell east of 0 or,
// rolled, half a turn further on (first column near -180).
void write_case(const std::string& path, const FileCase& c, const Grid& g, bool rolled) {
  std::vector<double> phi(g.nlat), w(g.nlat), lam(g.nlon), b(g.nlon + 1);
  grid_latitudes(g.nlat, phi.data(), w.data());
  grid_longitudes(g.nlon, false, lam.data(), b.data());
  std::vector<double> lon(g.nlon), lat(g.nlat);
  for (int i = 0; i < g.nlon; ++i) {
    const int src = rolled ? (i + g.nlon / 2) % g.nlon : i;
    lon[i] = lam[src] * kDegPerRad - (rolled && i < g.nlon / 2 ? 360.0 : 0.0);
  }
  for (int j = 0; j < g.nlat; ++j) lat[j] = phi[j] * kDegPerRad;

  test::NcBuilder f(path);
  const int nlev = c.level_dim.empty() ? 0 : 3;
  const int dt = f.dim("time", static_cast<std::size_t>(c.samples));
  const int dl = nlev ? f.dim(c.level_dim, nlev) : -1;
  const int dy = f.dim("lat", g.nlat);
  const int dx = f.dim("lon", g.nlon);
  const int db = f.dim("bnds", 2);
  const int vt = f.var("time", NC_DOUBLE, {dt});
  f.text(vt, "standard_name", "time");
  const std::string unit_word = c.hours ? "hours" : "days";
  f.text(vt, "units", c.hours ? "hours" + c.time_units.substr(4) : c.time_units);
  f.text(vt, "calendar", c.calendar);
  int vtb = -1;
  if (c.bounds) {
    f.text(vt, "bounds", "time_bnds");
    vtb = f.var("time_bnds", NC_DOUBLE, {dt, db});
  }
  int vl = -1;
  if (nlev) {
    vl = f.var(c.level_dim, NC_DOUBLE, {dl});
    f.text(vl, "standard_name", "air_pressure");
    f.text(vl, "units", c.level_units);
    f.text(vl, "positive", "down");
    f.text(vl, "axis", "Z");
  }
  const int vy = f.var("lat", NC_DOUBLE, {dy});
  f.text(vy, "units", "degrees_north");
  f.text(vy, "standard_name", "latitude");
  const int vx = f.var("lon", NC_DOUBLE, {dx});
  f.text(vx, "units", "degrees_east");
  f.text(vx, "standard_name", "longitude");
  std::vector<int> dims{dt};
  if (nlev) dims.push_back(dl);
  dims.push_back(dy);
  dims.push_back(dx);
  const int vv = f.var(c.variable, NC_FLOAT, dims);
  f.text(vv, "units", c.units);
  if (c.gap) f.number(vv, "_FillValue", NC_FLOAT, {1.0e20});
  f.text(NC_GLOBAL, "title", "a field of another program: " + c.name);
  f.text(NC_GLOBAL, "Conventions", "CF-1.8");

  const double scale = c.hours ? 24.0 : 1.0;
  std::vector<double> time, bnds, values;
  for (int k = 0; k < c.samples; ++k) {
    double len = 0.0;
    const double start = month_start(c, k, &len);
    time.push_back(scale * (start + 0.5 * len));
    bnds.push_back(scale * start);
    bnds.push_back(scale * (start + len));
    for (int l = 0; l < std::max(nlev, 1); ++l) {
      for (int j = 0; j < g.nlat; ++j) {
        for (int i = 0; i < g.nlon; ++i) {
          const double x = lon[i], y = lat[j];
          values.push_back(c.gap && c.gap(x, y) ? 1.0e20 : c.value(x, y, k, l));
        }
      }
    }
  }
  f.values(vt, time);
  if (c.bounds) f.values(vtb, bnds);
  if (nlev) {
    const double hpa = c.level_units == "hPa" ? 1.0 : 100.0;
    f.values(vl, {1000.0 * hpa, 850.0 * hpa, 500.0 * hpa});
  }
  f.values(vy, lat);
  f.values(vx, lon);
  f.values(vv, values);
  f.close();
}

std::string block(const std::vector<std::string>& panels) {
  std::string s = "  pa\n";
  for (const auto& l : panels) s += l + "\n";
  return s + "*\n";
}

struct Outcome {
  int status = -1;
  std::string listing, out_gcm;
  std::vector<std::pair<std::string, std::vector<double>>> panels;  // data_gcm.nc variables
};

std::vector<std::pair<std::string, std::vector<double>>> twin_variables(const std::string& path) {
  std::vector<std::pair<std::string, std::vector<double>>> out;
  int ncid = -1;
  if (nc_open(path.c_str(), NC_NOWRITE, &ncid) != NC_NOERR) return out;
  int nvars = 0;
  nc_inq_nvars(ncid, &nvars);
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1] = {};
    nc_type type = NC_NAT;
    int nd = 0;
    int dims[NC_MAX_VAR_DIMS] = {};
    nc_inq_var(ncid, v, name, &type, &nd, dims, nullptr);
    if (type == NC_CHAR || type == NC_STRING) continue;
    std::size_t n = 1;
    for (int d = 0; d < nd; ++d) {
      std::size_t len = 0;
      nc_inq_dimlen(ncid, dims[d], &len);
      n *= len;
    }
    std::vector<double> values(n);
    nc_get_var_double(ncid, v, values.data());
    out.emplace_back(name, std::move(values));
  }
  nc_close(ncid);
  return out;
}

Outcome run_case(const FileCase& c, const Grid& g, bool rolled) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "runs");
  write_case(dir.file("runs/model.nc"), c, g, rolled);
  std::ofstream(dir.file("vantor.site")) << "run_dir = " << dir.path().string() << "\nslot.1 = runs/model\n"
                                         << c.extra_site;
  std::string request;
  for (const std::string& p : c.panels) request += block({p});
  std::ofstream(dir.file("request")) << request;
  const std::string cmd = "cd '" + dir.path().string() + "' && '" VANTOR_EXE "' < request > listing 2>&1";
  Outcome o;
  const int st = std::system(cmd.c_str());
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  o.listing = test::read_file(dir.file("listing"));
  o.out_gcm = test::read_file(dir.file("out_gcm"));
  o.panels = twin_variables(dir.file("data_gcm.nc"));
  return o;
}

std::string panel(const std::string& name, int period, int level = 1) {
  return panel_line(1, 1, period, period, 1, level, 0, {name});
}

// The variants: what a file of another program may say that the model's own
// files never do.
std::vector<FileCase> cases() {
  std::vector<FileCase> v;
  auto add = [&](FileCase c) { v.push_back(std::move(c)); };
  {
    FileCase c;
    c.name = "CMIP names";
    c.panels = {panel("TS2", 1), panel("TS2", 0)};
    add(c);
  }
  {
    FileCase c;
    c.name = "precipitation by its CMIP name and units";
    c.variable = "pr";
    c.units = "kg m-2 s-1";
    c.value = [](double lon, double lat, int k, int) {
      return 3e-5 * (1.2 + std::cos(2.0 * lat * kRadPerDeg) + 0.3 * std::sin(lon * kRadPerDeg) + 0.05 * k);
    };
    c.panels = {panel("PRECIP", 7)};
    add(c);
  }
  {
    FileCase c;
    c.name = "a name mapped in the site file";
    c.variable = "t2m";
    c.extra_site = "map.TS = t2m\n";
    c.panels = {panel("TS", 7)};
    add(c);
  }
  {
    FileCase c;
    c.name = "the program's name in lower case";
    c.variable = "ts2";
    c.panels = {panel("TS2", 1)};
    add(c);
  }
  {
    FileCase c;
    c.name = "julian calendar, record starting in July, hours";
    c.calendar = "julian";
    c.time_units = "days since 2000-01-01 00:00:00";
    c.hours = true;
    c.first_month = 7;
    c.panels = {panel("TS2", 1), panel("TS2", 0)};
    add(c);
  }
  {
    FileCase c;
    c.name = "360-day calendar, record starting in July, no bounds";
    c.calendar = "360_day";
    c.first_month = 7;
    c.bounds = false;
    c.panels = {panel("TS2", 1)};
    add(c);
  }
  {
    FileCase c;
    c.name = "two years of months";
    c.samples = 24;
    c.value = [](double lon, double lat, int k, int) {
      return 280.0 + 10.0 * std::cos(lat * kRadPerDeg) + std::sin(lon * kRadPerDeg) + (k >= 12 ? 2.0 : 0.0);
    };
    c.panels = {panel("TS2", 1)};
    add(c);
  }
  {
    FileCase c;
    c.name = "no data over the oceans";
    c.gap = [](double lon, double lat) { return std::sin(lon * kRadPerDeg) * std::cos(lat * kRadPerDeg) < -0.2; };
    c.panels = {panel("TS2", 1)};
    add(c);
  }
  {
    FileCase c;
    c.name = "degrees Celsius";
    c.units = "degC";
    c.value = [](double lon, double lat, int, int) { return 10.0 + 15.0 * std::cos(lat * kRadPerDeg) + std::sin(lon * kRadPerDeg); };
    c.panels = {panel("TS2", 1)};
    add(c);
  }
  {
    FileCase c;
    c.name = "a window of years";
    c.samples = 48;
    c.first_year = 1980;
    c.time_units = "days since 1980-01-01";
    c.value = [](double lon, double lat, int k, int) {
      return 280.0 + 10.0 * std::cos(lat * kRadPerDeg) + std::sin(lon * kRadPerDeg) + 0.1 * (k / 12);
    };
    c.extra_site = "slot.1.years = 1981-1982\n";
    c.panels = {panel("TS2", 1), panel("TS2", 0)};
    add(c);
  }
  for (const char* dim : {"lev", "plev"}) {
    FileCase c;
    c.name = std::string("pressure levels named ") + dim;
    c.variable = "ta";
    c.level_dim = dim;
    c.level_units = std::string(dim) == "lev" ? "Pa" : "hPa";
    c.value = [](double lon, double lat, int k, int l) {
      return 290.0 - 25.0 * l + 10.0 * std::cos(lat * kRadPerDeg) + std::sin(lon * kRadPerDeg) + 0.2 * k;
    };
    c.panels = {panel("T", 1, 2), panel("T", 0, 3)};
    add(c);
  }
  return v;
}

class ReaderAgreement : public ::testing::TestWithParam<Grid> {};

TEST_P(ReaderAgreement, AFileGivesTheSameNumbersWhereverItsColumnsStart) {
  const Grid g = GetParam();
  for (const FileCase& c : cases()) {
    SCOPED_TRACE(c.name + " on " + std::to_string(g.nlon) + " x " + std::to_string(g.nlat));
    const Outcome as_written = run_case(c, g, false);
    const Outcome rolled = run_case(c, g, true);
    EXPECT_EQ(as_written.status, rolled.status) << as_written.listing << "\n---\n" << rolled.listing;
    EXPECT_EQ(as_written.status, c.refused ? 1 : 0) << as_written.listing;
    if (as_written.status != 0 || rolled.status != 0) {
      // Refused: both, naming the file.
      EXPECT_NE(as_written.listing.find("runs/model"), std::string::npos) << as_written.listing;
      EXPECT_NE(rolled.listing.find("runs/model"), std::string::npos) << rolled.listing;
      continue;
    }
    EXPECT_EQ(as_written.out_gcm, rolled.out_gcm);
    EXPECT_EQ(as_written.listing.find("n/a"), std::string::npos) << as_written.listing;
    ASSERT_EQ(as_written.panels.size(), rolled.panels.size());
    ASSERT_FALSE(as_written.panels.empty());
    for (std::size_t v = 0; v < as_written.panels.size(); ++v) {
      const auto& [name, a] = as_written.panels[v];
      const auto& b = rolled.panels[v].second;
      ASSERT_EQ(name, rolled.panels[v].first);
      ASSERT_EQ(a.size(), b.size()) << name;
      int off = 0;
      for (std::size_t k = 0; k < a.size(); ++k) {
        const bool same = a[k] == b[k] || std::fabs(a[k] - b[k]) <= 1e-9 * std::max(std::fabs(a[k]), std::fabs(b[k]));
        if (!same && ++off <= 3) ADD_FAILURE() << name << "[" << k << "]: " << a[k] << " as written, " << b[k] << " rolled";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ModelGrids, ReaderAgreement,
                         ::testing::Values(Grid{96, 48}, Grid{128, 64}, Grid{48, 40}, Grid{192, 144}, Grid{360, 180}),
                         [](const auto& info) {
                           return std::to_string(info.param.nlon) + "x" + std::to_string(info.param.nlat);
                         });

// A record of 165 years of months (1850-2014): more samples than the model's
// own files hold, read the same either way.
TEST(ReaderAgreementLong, ARecordOfManyYearsReadsTheSameEitherWay) {
  FileCase c;
  c.name = "165 years";
  c.samples = 1980;
  c.first_year = 1850;
  c.time_units = "days since 1850-01-01";
  c.panels = {panel("TS2", 1)};
  const Grid g{96, 48};
  const Outcome a = run_case(c, g, false), b = run_case(c, g, true);
  ASSERT_EQ(a.status, 0) << a.listing;
  ASSERT_EQ(b.status, 0) << b.listing;
  EXPECT_EQ(a.out_gcm, b.out_gcm);
}

}  // namespace
}  // namespace vantor::e2e
