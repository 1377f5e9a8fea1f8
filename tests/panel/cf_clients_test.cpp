// data_gcm.nc of the sample job, read by the tools a user would use (ncdump,
// cdo) and compared with the plot file beside it.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "panel/cf_panel_file.h"
#include "support/nc_builder.h"
#include "support/text_lines.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

const fs::path kWork = fs::path(VANTOR_TEST_BINARY_DIR) / "cf-sample";
const fs::path kJob = kWork / "job";

// Runs a shell command; its exit status, and its output and error in out/err.
int sh(const std::string& cmd, std::string* out = nullptr, std::string* err = nullptr) {
  const std::string pid = std::to_string(::getpid());
  const fs::path o = kWork.string() + ".out." + pid, e = kWork.string() + ".err." + pid;
  const int st = std::system((cmd + " > '" + o.string() + "' 2> '" + e.string() + "'").c_str());
  if (out) *out = test::read_file(o);
  if (err) *err = test::read_file(e);
  fs::remove(o);
  fs::remove(e);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The sample job of tests/golden/run_sample_jobs.sh (its verdict on the other
// outputs is its own test's business), run once for the program as built: the
// tests of this file may run in parallel processes, so one of them runs it
// under a lock and the others wait and find it done.
void ensure_sample_job() {
  const int lock = ::open((kWork.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_GE(lock, 0);
  ::flock(lock, LOCK_EX);
  std::error_code ec;
  const auto made = fs::last_write_time(kJob / "listing.txt", ec);
  if (ec || made < fs::last_write_time(VANTOR_EXE)) {
    std::string out, err;
    fs::create_directories(kWork.parent_path());
    sh("'" VANTOR_SOURCE_DIR "/tests/golden/run_sample_jobs.sh' '" VANTOR_BUILD_DIR "' '" + kWork.string() + "'", &out,
       &err);
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
}

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

// One field block of the plot file, as written: the integers with their anorm,
// and the three zonal-mean rows of the panel it closes (if it does).
struct PlotBlock {
  std::string name;
  int nlon = 0, nlat = 0;
  double anorm = 0;
  std::vector<long> ints;  // field order: row j from longitude 1
  std::string subtitle;
  std::vector<std::string> zonal_rows;  // all, land, ocean: the e13.5 lines; empty when not closing
};

std::vector<PlotBlock> read_plot_file(const fs::path& p) {
  std::ifstream in(p);
  std::vector<PlotBlock> blocks;
  std::string line, subtitle;
  while (std::getline(in, line)) {
    if (line.rfind("subtitle='", 0) == 0) subtitle = line;
    if (line.rfind("real ", 0) == 0 && line.find("anorm=") != std::string::npos) {
      PlotBlock b;
      const auto open = line.find('(');
      b.name = line.substr(5, open - 5);
      b.nlon = std::stoi(line.substr(open + 1, 4));
      b.nlat = std::stoi(line.substr(open + 6, 4));
      b.anorm = std::stod(line.substr(line.find("anorm=") + 6, 15));
      b.subtitle = subtitle;
      b.ints.resize(static_cast<std::size_t>(b.nlon) * b.nlat);
      const int half = b.nlon / 2;
      for (int j = 0; j < b.nlat; ++j) {
        std::getline(in, line);
        for (int k = 0; k < b.nlon; ++k) {
          const int i = k < b.nlon - half ? half + k : k - (b.nlon - half);
          b.ints[static_cast<std::size_t>(j * b.nlon + i)] = std::stol(line.substr(static_cast<std::size_t>(5 * k), 5));
        }
      }
      blocks.push_back(b);
    }
    if (line.rfind("readf zonfield", 0) == 0) {
      std::getline(in, line);
      blocks.back().zonal_rows.push_back(line);
    }
  }
  return blocks;
}

struct NcVar {
  std::string name;
  std::vector<std::size_t> shape;
  std::vector<std::string> dims;
};

struct NcRead {
  int id = -1;
  std::vector<NcVar> vars;
  explicit NcRead(const fs::path& p) {
    EXPECT_EQ(nc_open(p.c_str(), NC_NOWRITE, &id), NC_NOERR);
    int n = 0;
    nc_inq_nvars(id, &n);
    for (int v = 0; v < n; ++v) {
      char name[NC_MAX_NAME + 1];
      int nd = 0, dims[NC_MAX_VAR_DIMS];
      nc_inq_var(id, v, name, nullptr, &nd, dims, nullptr);
      NcVar x{name, {}, {}};
      for (int d = 0; d < nd; ++d) {
        std::size_t len = 0;
        char dn[NC_MAX_NAME + 1];
        nc_inq_dim(id, dims[d], dn, &len);
        x.shape.push_back(len);
        x.dims.emplace_back(dn);
      }
      vars.push_back(x);
    }
  }
  ~NcRead() {
    if (id >= 0) nc_close(id);
  }
  const NcVar& var(const std::string& name) const {
    for (const auto& x : vars)
      if (x.name == name) return x;
    ADD_FAILURE() << "no variable " << name;
    static const NcVar none;
    return none;
  }
  std::vector<double> values(const std::string& name) const {
    int v = -1;
    EXPECT_EQ(nc_inq_varid(id, name.c_str(), &v), NC_NOERR) << name;
    std::size_t n = 1;
    for (auto d : var(name).shape) n *= d;
    std::vector<double> out(n);
    nc_get_var_double(id, v, out.data());
    return out;
  }
  // A text attribute of a variable; "<none>" when it has none.
  std::string text(const std::string& name, const char* att) const {
    int v = -1;
    if (nc_inq_varid(id, name.c_str(), &v) != NC_NOERR) return "<none>";
    std::size_t len = 0;
    nc_type type = NC_NAT;
    if (nc_inq_att(id, v, att, &type, &len) != NC_NOERR || type != NC_CHAR) return "<none>";
    std::string s(len, ' ');
    nc_get_att_text(id, v, att, s.data());
    return s;
  }
  std::vector<int> ints(const std::string& name, const char* att) const {
    int v = -1;
    std::size_t len = 0;
    if (nc_inq_varid(id, name.c_str(), &v) != NC_NOERR || nc_inq_attlen(id, v, att, &len) != NC_NOERR) return {};
    std::vector<int> out(len);
    nc_get_att_int(id, v, att, out.data());
    return out;
  }
  // The panel fields: variables named p<page>_..., on a time of their period
  // when they have one, and latitude and longitude.
  std::vector<std::string> panels() const {
    std::vector<std::string> out;
    for (const auto& x : vars)
      if (x.name[0] == 'p' && x.name.find("_zonal_") == std::string::npos && x.shape.size() >= 2) out.push_back(x.name);
    return out;
  }
  // The first panel field whose attribute `att` is `value`.
  std::string panel_where(const char* att, const std::string& value) const {
    for (const auto& n : panels())
      if (text(n, att) == value) return n;
    ADD_FAILURE() << "no panel with " << att << " = " << value;
    return "";
  }
};

class SampleJobNetcdf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ensure_sample_job();
    blocks_ = new std::vector<PlotBlock>(read_plot_file(kJob / "data_gcm"));
  }
  static void TearDownTestSuite() { delete blocks_; }
  static std::vector<PlotBlock>* blocks_;
  const fs::path nc_ = kJob / "data_gcm.nc";
};
std::vector<PlotBlock>* SampleJobNetcdf::blocks_ = nullptr;

// Every block of the plot file is a variable, in page order, under the name
// the plot file declares; the values agree to the plot file's precision.
TEST_F(SampleJobNetcdf, EveryPanelMatchesThePlotFile) {
  ASSERT_TRUE(fs::exists(nc_)) << "the sample job wrote no data_gcm.nc";
  EXPECT_FALSE(fs::exists(kJob / "data_gcm.nc.part"));
  EXPECT_TRUE(fs::exists(kJob / "seasons" / "data_gcm.nc"));
  NcRead nc(nc_);
  const auto names = nc.panels();
  ASSERT_EQ(names.size(), blocks_->size());
  ASSERT_GT(names.size(), 60u);
  int fills = 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const PlotBlock& b = (*blocks_)[k];
    SCOPED_TRACE(names[k]);
    EXPECT_NE(names[k].find("_" + b.name), std::string::npos);
    const auto v = nc.values(names[k]);
    ASSERT_EQ(v.size(), b.ints.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] == CfPanelFile::kFill) {
        ++fills;
        // Blanked in the plot file, or a flag there (it scales to its own integer).
        if (b.ints[i] == -9999) continue;
        const double shown = b.ints[i] / b.anorm;
        const bool flag = std::fabs(shown + 200.0) <= 0.5 / b.anorm + 1e-6 ||
                          std::fabs(shown - 999.0) <= 0.5 / b.anorm + 1e-6 || shown <= -1.0e19 ||
                          std::fabs(shown + 9999.0) <= 0.5 / b.anorm + 1e-6;
        EXPECT_TRUE(flag) << "point " << i << " is a fill value but the plot file shows " << shown;
        continue;
      }
      ASSERT_NE(b.ints[i], -9999) << "point " << i << " blanked in the plot file";
      // anorm carries 8 digits: its own rounding adds a relative 5e-9.
      EXPECT_NEAR(v[i] * b.anorm, static_cast<double>(b.ints[i]), 0.5 + 1e-6 * std::fabs(v[i] * b.anorm))
          << "point " << i;
    }
    // The zonal means of the panel's first field, as the 13-column rows show them.
    const std::string zname = names[k] + "_zonal_all";
    bool has_zonal = false;
    for (const auto& x : nc.vars) has_zonal |= x.name == zname;
    if (!has_zonal) continue;
    // The block that closes this panel holds the rows.
    std::size_t close = k;
    while (close < blocks_->size() && (*blocks_)[close].zonal_rows.empty()) ++close;
    ASSERT_LT(close, blocks_->size());
    const char* kind[] = {"_zonal_all", "_zonal_land", "_zonal_ocean"};
    for (int c = 0; c < 3; ++c) {
      const auto z = nc.values(names[k] + kind[c]);
      const std::string& row = (*blocks_)[close].zonal_rows[static_cast<std::size_t>(c)];
      ASSERT_EQ(row.size(), 13 * z.size());
      for (std::size_t j = 0; j < z.size(); ++j) {
        const double shown = std::stod(row.substr(13 * j, 13));
        if (z[j] == CfPanelFile::kFill) {
          EXPECT_EQ(shown, -9999.0) << kind[c] << " row " << j;
          continue;
        }
        // Five digits after "0.": half a unit of the fifth is at most 5e-5 of the value.
        EXPECT_LE(std::fabs(z[j] - shown), 5e-5 * std::fabs(z[j]) + 1e-300) << kind[c] << " row " << j;
      }
    }
  }
  EXPECT_GT(fills, 0) << "the sample job has blanked and flagged points";
}

TEST_F(SampleJobNetcdf, NcdumpListsEveryPanel) {
  if (!have("ncdump")) GTEST_SKIP() << "ncdump is not installed (netcdf-bin)";
  std::string out, err;
  ASSERT_EQ(sh("ncdump -h '" + nc_.string() + "'", &out, &err), 0) << err;
  NcRead nc(nc_);
  for (const auto& n : nc.panels()) {
    const auto at = out.find("double " + n + "(");
    ASSERT_NE(at, std::string::npos) << n;
    const std::string decl = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(decl.find("lat"), std::string::npos) << decl;
    EXPECT_NE(decl.find("lon"), std::string::npos) << decl;
  }
  EXPECT_NE(out.find(":Conventions = \"CF-1.8\""), std::string::npos);
  // The significance panel of classes (level 3) is a number without unit.
  std::string sig3;
  for (const auto& n : nc.panels())
    if (nc.text(n, "names") == "ZTS" && nc.ints(n, "level") == std::vector<int>{3}) sig3 = n;
  ASSERT_FALSE(sig3.empty());
  EXPECT_NE(out.find("\t\t" + sig3 + ":units = \"1\" ;"), std::string::npos) << out.substr(out.find(sig3), 400);
  EXPECT_NE(out.find(":request = "), std::string::npos);
}

TEST_F(SampleJobNetcdf, CdoReadsItWithoutAWarning) {
  if (!have("cdo")) GTEST_SKIP() << "cdo is not installed";
  NcRead nc(nc_);
  for (const char* op : {"showname", "sinfon"}) {
    std::string out, err;
    EXPECT_EQ(sh(std::string("cdo -s ") + op + " '" + nc_.string() + "'", &out, &err), 0) << err;
    EXPECT_EQ(err, "") << op;
    EXPECT_NE(out.find(nc.panels().front()), std::string::npos) << op << ":\n" << out;
  }
}

// cdo weights each cell by its area from the bounds: row j by sin(north edge)
// - sin(south edge), the sine-latitude edges of the grid (close to the
// Gaussian weights). The plot file's globe= value weights row j by
// cos((j - 0.5) pi / nlat - pi / 2), as if the rows were equally spaced, which
// gives the polar rows about two thirds of their area, and is printed with 3
// decimals. Each is recomputed here from the file's values and bounds, so the
// test pins both weightings. For the sample's surface temperatures the two
// means differ by up to 0.34 degrees (the cold polar rows count less in
// globe=; measured with this test's output), hence the 0.5 allowed between them.
TEST_F(SampleJobNetcdf, CdoFieldMeanAgreesWithTheAreaMeanLine) {
  if (!have("cdo")) GTEST_SKIP() << "cdo is not installed";
  NcRead nc(nc_);
  const auto bnds = nc.values("lat_bnds");
  ASSERT_EQ(bnds.size(), 96u);
  std::vector<double> area(48), even(48);
  const double pi = 3.14159265358979323846;
  for (int j = 0; j < 48; ++j) {
    area[j] = std::sin(bnds[2 * j + 1] * pi / 180) - std::sin(bnds[2 * j] * pi / 180);
    even[j] = std::cos((j + 0.5) * pi / 48 - pi / 2);
  }
  int compared = 0;
  double widest = 0, widest_band = 0;
  const auto names = nc.panels();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const PlotBlock& b = (*blocks_)[k];
    const auto at = b.subtitle.find("globe=");
    if (b.nlon != 96 || b.nlat != 48 || at == std::string::npos) continue;
    if (names[k].find("_TS") == std::string::npos) continue;  // surface temperatures: every point has a value
    const auto v = nc.values(names[k]);
    double sa = 0, wa = 0, se = 0, we = 0;
    for (int j = 0; j < 48; ++j) {
      for (int i = 0; i < 96; ++i) {
        const double x = v[static_cast<std::size_t>(j * 96 + i)];
        ASSERT_NE(x, CfPanelFile::kFill);
        sa += area[j] * x;
        wa += area[j];
        se += even[j] * x;
        we += even[j];
      }
    }
    const double globe = std::stod(b.subtitle.substr(at + 6, 8));
    std::string out, err;
    ASSERT_EQ(sh("cdo -s outputf,%.10g -fldmean -selname," + names[k] + " '" + nc_.string() + "'", &out, &err), 0)
        << err;
    const double mean = std::stod(out);
    // cdo draws a cell's sides as great circles between its corners, not as
    // parallels: near the poles its areas differ a little from the zonal bands.
    EXPECT_NEAR(mean, sa / wa, 0.01) << names[k] << ": cdo's weights are the cell areas";
    widest_band = std::max(widest_band, std::fabs(mean - sa / wa));
    EXPECT_NEAR(globe, se / we, 0.0005 + 1e-9) << names[k] << ": globe= weights equally spaced rows";
    EXPECT_NEAR(mean, globe, 0.5) << names[k];
    std::printf("%s: cdo fldmean %.4f  globe= %.3f  difference %.4f\n", names[k].c_str(), mean, globe, mean - globe);
    widest = std::max(widest, std::fabs(mean - globe));
    ++compared;
  }
  std::printf("largest difference: %.4f over %d panels; cdo against band areas: %.5f\n", widest, compared,
              widest_band);
  EXPECT_GT(compared, 3);
}

// The climatology's panels carry _FillValue where it has no data (the oceans
// but for coastal cells); cdo's field mean then averages the cells with data,
// and so does globe=: the two differ only by their weights (cell areas against
// equally spaced rows).
TEST_F(SampleJobNetcdf, CdoFieldMeanOfAClimatologyPanelLeavesOutItsFillValues) {
  if (!have("cdo")) GTEST_SKIP() << "cdo is not installed";
  NcRead nc(nc_);
  const auto bnds = nc.values("lat_bnds");
  ASSERT_EQ(bnds.size(), 96u);
  const double pi = 3.14159265358979323846;
  int compared = 0;
  const auto names = nc.panels();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const PlotBlock& b = (*blocks_)[k];
    const auto at = b.subtitle.find("globe=");
    if (b.nlon != 96 || b.nlat != 48 || at == std::string::npos) continue;
    if (names[k].find("_CRU") == std::string::npos) continue;
    const auto v = nc.values(names[k]);
    double sa = 0, wa = 0, se = 0, we = 0;
    int fill = 0;
    for (int j = 0; j < 48; ++j) {
      const double area = std::sin(bnds[2 * j + 1] * pi / 180) - std::sin(bnds[2 * j] * pi / 180);
      const double even = std::cos((j + 0.5) * pi / 48 - pi / 2);
      for (int i = 0; i < 96; ++i) {
        const double x = v[static_cast<std::size_t>(j * 96 + i)];
        if (x == CfPanelFile::kFill) {
          ++fill;
          continue;
        }
        EXPECT_GT(x, -199.0) << names[k] << ": a flag is no value";
        sa += area * x;
        wa += area;
        se += even * x;
        we += even;
      }
    }
    EXPECT_GT(fill, 2000) << names[k] << ": the oceans have no data";
    const double globe = std::stod(b.subtitle.substr(at + 6, 8));
    const double land = std::stod(b.subtitle.substr(b.subtitle.find("land=") + 5, 8));
    std::string out, err;
    ASSERT_EQ(sh("cdo -s outputf,%.10g -fldmean -selname," + names[k] + " '" + nc_.string() + "'", &out, &err), 0)
        << err;
    const double mean = std::stod(out);
    EXPECT_NEAR(mean, sa / wa, 0.01) << names[k] << ": cdo's weights are the cell areas of the cells with data";
    EXPECT_NEAR(globe, se / we, 0.0005 + 1e-9) << names[k] << ": globe= weights the rows of the cells with data";
    EXPECT_NEAR(mean, globe, 1.0) << names[k];
    std::printf("%s: %d cells without data; cdo fldmean %.4f  globe= %.3f  land= %.3f\n", names[k].c_str(), fill,
                mean, globe, land);
    ++compared;
  }
  EXPECT_GE(compared, 2);
}

// Every cell_methods names only what its variable has: its own dimensions,
// the standard name "time" where it has no time dimension, and the standard
// name "longitude" for the zonal means, which have no longitude dimension. A
// variable on a time dimension is a climatological mean of that time, whose
// coordinate has climatology bounds.
TEST_F(SampleJobNetcdf, CellMethodsNameOnlyWhatTheVariableHas) {
  for (const fs::path& file : {nc_, kJob / "seasons" / "data_gcm.nc"}) {
    NcRead nc(file);
    int checked = 0, zonal = 0, timed = 0;
    for (const auto& x : nc.vars) {
      const std::string cm = nc.text(x.name, "cell_methods");
      if (cm == "<none>") continue;
      SCOPED_TRACE(file.string() + ": " + x.name + ": " + cm);
      std::string time_dim;
      for (const auto& d : x.dims)
        if (nc.text(d, "standard_name") == "time") time_dim = d;
      std::istringstream words(cm);
      for (std::string w; words >> w;) {
        if (w.back() != ':') continue;
        w.pop_back();
        const bool own = std::find(x.dims.begin(), x.dims.end(), w) != x.dims.end();
        EXPECT_TRUE(own || w == "longitude" || (w == "time" && time_dim.empty())) << w;
        EXPECT_NE(w, "lon");
      }
      if (!time_dim.empty()) {
        ++timed;
        EXPECT_EQ(cm.rfind(time_dim + ": mean within years " + time_dim + ": mean over years", 0), 0u);
        const std::string clim = nc.text(time_dim, "climatology");
        EXPECT_EQ(nc.var(clim).dims, (std::vector<std::string>{time_dim, "bnds"}));
      }
      if (x.name.find("_zonal_") != std::string::npos) {
        ++zonal;
        EXPECT_NE(cm.find("longitude: mean"), std::string::npos);
      }
      ++checked;
    }
    EXPECT_GT(zonal, 10);
    EXPECT_GT(timed, checked / 2);
  }
}

// A panel that is the mean of a month, a season or the whole year has the
// time its title names ("mon: JAN" time_jan, "mon: DJF" time_djf, "mon:
// ANNUAL" time_annual), in a nominal year 1 of the model's 365-day calendar.
TEST_F(SampleJobNetcdf, PeriodMeansCarryTheTimeTheirTitleNames) {
  const std::map<std::string, std::vector<double>> known = {
      {"time_jan", {15.5, 0, 31}},   {"time_jul", {196.5, 181, 212}}, {"time_annual", {182.5, 0, 365}},
      {"time_djf", {379, 334, 424}}, {"time_son", {288.5, 243, 334}},
  };
  std::set<std::string> seen;
  for (const fs::path& file : {nc_, kJob / "seasons" / "data_gcm.nc"}) {
    NcRead nc(file);
    for (const auto& n : nc.panels()) {
      const std::string title = nc.text(n, "long_name");
      SCOPED_TRACE(file.string() + ": " + n + ": " + title);
      const auto at = title.find("mon: ");
      ASSERT_NE(at, std::string::npos);
      std::string word = title.substr(at + 5, title.find(' ', at + 5) - at - 5);
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const std::string t = "time_" + word;
      ASSERT_EQ(nc.var(n).dims.size(), 3u);
      EXPECT_EQ(nc.var(n).dims[0], t);
      const auto centre = nc.values(t);
      const auto bounds = nc.values(t + "_climatology");
      ASSERT_EQ(centre.size(), 1u);
      ASSERT_EQ(bounds.size(), 2u);
      EXPECT_EQ(centre[0], 0.5 * (bounds[0] + bounds[1]));
      if (known.count(t)) {
        EXPECT_EQ((std::vector<double>{centre[0], bounds[0], bounds[1]}), known.at(t));
      }
      EXPECT_EQ(nc.text(t, "calendar"), "noleap");
      EXPECT_EQ(nc.text(t, "units"), "days since 0001-01-01 00:00:00");
      seen.insert(t);
    }
  }
  for (const auto& [t, v] : known) EXPECT_TRUE(seen.count(t)) << t;
}

// The area-mean line of every panel is that of its own values: recomputed
// here from the file with the equal-band weights of the globe= value. The
// difference panel holds the means of the difference (its plot-file subtitle
// names the second line instead), and where the plot file's subtitle is an
// area-mean line of the same field the two agree.
TEST_F(SampleJobNetcdf, AreaMeansAreThoseOfTheFieldItself) {
  NcRead nc(nc_);
  const double pi = 3.14159265358979323846;
  const auto names = nc.panels();
  int compared = 0, same_as_subtitle = 0;
  bool difference = false;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string means = nc.text(names[k], "area_means");
    SCOPED_TRACE(names[k] + ": " + means);
    ASSERT_EQ(means.rfind("globe=", 0), 0u);
    const auto v = nc.values(names[k]);
    const auto& shape = nc.var(names[k]).shape;
    const int nlat = static_cast<int>(shape[shape.size() - 2]), nlon = static_cast<int>(shape.back());
    if (std::count(v.begin(), v.end(), CfPanelFile::kFill) > 0) continue;
    double s = 0, w = 0, lo = 1e300, hi = -1e300;
    for (int j = 0; j < nlat; ++j) {
      const double wj = std::cos((j + 0.5) * pi / nlat - pi / 2);
      for (int i = 0; i < nlon; ++i) {
        const double x = v[static_cast<std::size_t>(j * nlon + i)];
        s += wj * x;
        w += wj;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    const auto number = [&](const char* key) { return std::stod(means.substr(means.find(key) + std::strlen(key), 8)); };
    EXPECT_NEAR(number("globe="), s / w, 0.0005 + 1e-9);
    EXPECT_NEAR(number("range="), lo, 0.0005 + 1e-9);
    EXPECT_NEAR(std::stod(means.substr(means.size() - 8)), hi, 0.0005 + 1e-9);
    ++compared;
    difference |= nc.ints(names[k], "run").size() == 2;
    const std::string& subtitle = (*blocks_)[k].subtitle;
    if (subtitle.rfind("subtitle='globe=", 0) == 0 && nc.var(names[k] + "_zonal_all").dims.size() == 2) {
      EXPECT_EQ(subtitle.substr(10, subtitle.find('\'', 10) - 10), means);
      ++same_as_subtitle;
    }
  }
  EXPECT_TRUE(difference) << "the difference panel has values at every point";
  EXPECT_GT(compared, 20);
  EXPECT_GT(same_as_subtitle, 10);
}

// Comments say what the numbers are: this model's degrees Celsius on every
// temperature, the divisor of the ensemble standard deviation, the map of the
// significance test by its level, the difference of two lines.
TEST_F(SampleJobNetcdf, CommentsSayWhatEachPanelIs) {
  NcRead nc(nc_);
  int temperatures = 0;
  for (const auto& x : nc.vars) {
    if (nc.text(x.name, "units") != "degC") continue;
    EXPECT_NE(nc.text(x.name, "comment").find("kelvin minus 273.16"), std::string::npos) << x.name;
    ++temperatures;
  }
  EXPECT_GT(temperatures, 20);
  const std::string sd = nc.panel_where("names", "SDTS");
  EXPECT_NE(nc.text(sd, "comment").find("divided by n, the number of members (not n - 1)"), std::string::npos);
  int tests = 0;
  for (const auto& n : nc.panels()) {
    if (nc.text(n, "names") != "ZTS") continue;
    const int level = nc.ints(n, "level").at(0);
    const std::string comment = nc.text(n, "comment");
    SCOPED_TRACE(n + ": " + comment);
    if (level == 5) {
      EXPECT_EQ(nc.text(n, "units"), "<none>");  // the tested field's difference
      EXPECT_NE(comment.find("significant at the 5 % level, 0 elsewhere"), std::string::npos);
    } else {
      EXPECT_EQ(nc.text(n, "units"), "1");
      EXPECT_NE(comment.find("the classes 2.5"), std::string::npos);
    }
    ++tests;
  }
  EXPECT_EQ(tests, 2);
  for (const auto& n : nc.panels()) {
    if (nc.ints(n, "run").size() != 2) continue;
    EXPECT_EQ(nc.text(n, "comment").rfind("difference: panel line 1 minus panel line 2", 0), 0u) << n;
  }
}

// Each panel names the files its values were read from, as the site file
// resolved them: history files, the climatology, the other model's files,
// the storm-filter files; every one exists.
TEST_F(SampleJobNetcdf, SourceFilesAreTheFilesEachPanelWasReadFrom) {
  NcRead nc(nc_);
  const std::string runs = (kWork / "sample-runs").string() + "/";
  for (const auto& n : nc.panels()) {
    const std::string files = nc.text(n, "source_files");
    ASSERT_NE(files, "<none>") << n;
    std::istringstream lines(files);
    for (std::string f; std::getline(lines, f);) EXPECT_TRUE(fs::exists(f)) << n << ": " << f;
  }
  struct Case {
    const char* names;
    std::vector<int> run;
    std::vector<std::string> files;  // below the sample run set
  } cases[] = {
      {"TS", {1}, {"Runpres/PRES012.nc"}},
      {"TS", {31, 21}, {"Ensemble/GHG01.nc", "Ensemble/CTL01.nc"}},
      {"SDTS",
       {-25},
       {"Ensemble/CTL01.nc", "Ensemble/CTL02.nc", "Ensemble/CTL03.nc", "Ensemble/CTL04.nc", "Ensemble/CTL05.nc"}},
      {"TS2", {43}, {"Raw/PRES017.nc"}},  // converted from the model's own form on first use
      {"CRU_TOBS", {1}, {"Clim/Cru/ctmp8190.dat"}},
      {"TOCNDIF", {1}, {"Runpres/PRES012.nc", "Obs/CRUCD.nc"}},
      {"CCC_GT", {51}, {"Ccc/ccc_ctrl_gt.mon"}},
      {"DCCC_PR", {51}, {"Ccc/ccc_ctrl_pr.mon", "Clim/Cru/cpre8190.dat"}},
      {"ECCC_GT", {61}, {"Ccc/ccc_2co2_gt.mon", "Ccc/ccc_ctrl_gt.mon"}},
      {"STMODDJF", {11}, {"Runpres/PRES012SRF.nc", "Storm/Runpresa/stormfilt.pres.djf.dat"}},
  };
  for (const auto& c : cases) {
    std::string var;
    for (const auto& n : nc.panels())
      if (var.empty() && nc.text(n, "names") == c.names && nc.ints(n, "run") == c.run) var = n;
    ASSERT_FALSE(var.empty()) << c.names;
    std::string want;
    for (const auto& f : c.files) want += (want.empty() ? "" : "\n") + runs + f;
    EXPECT_EQ(nc.text(var, "source_files"), want) << var;
  }
}

// A copy of variable `var` of `from` that stands alone in `to`: the variable,
// its dimensions, their coordinate variables and the bounds or climatology
// variables those name, with every attribute.
void extract(const fs::path& from, const std::string& var, const fs::path& to) {
  int in = -1;
  ASSERT_EQ(nc_open(from.c_str(), NC_NOWRITE, &in), NC_NOERR);
  std::vector<int> vars;
  auto take = [&](const std::string& name) {
    int v = -1;
    if (nc_inq_varid(in, name.c_str(), &v) == NC_NOERR && std::find(vars.begin(), vars.end(), v) == vars.end())
      vars.push_back(v);
  };
  take(var);
  for (std::size_t k = 0; k < vars.size(); ++k) {
    int nd = 0, dims[NC_MAX_VAR_DIMS];
    nc_inq_var(in, vars[k], nullptr, nullptr, &nd, dims, nullptr);
    for (int d = 0; d < nd; ++d) {
      char dn[NC_MAX_NAME + 1];
      nc_inq_dimname(in, dims[d], dn);
      take(dn);
    }
    for (const char* att : {"bounds", "climatology"}) {
      std::size_t len = 0;
      if (nc_inq_attlen(in, vars[k], att, &len) != NC_NOERR) continue;
      std::string s(len, ' ');
      nc_get_att_text(in, vars[k], att, s.data());
      take(s);
    }
  }
  test::NcBuilder out(to.string(), NC_CLOBBER | NC_64BIT_OFFSET);
  std::map<int, int> dim_of;
  for (int v : vars) {
    char name[NC_MAX_NAME + 1];
    int nd = 0, dims[NC_MAX_VAR_DIMS], natts = 0;
    nc_type type = NC_NAT;
    nc_inq_var(in, v, name, &type, &nd, dims, &natts);
    std::vector<int> odims;
    for (int d = 0; d < nd; ++d) {
      if (!dim_of.count(dims[d])) {
        char dn[NC_MAX_NAME + 1];
        std::size_t len = 0;
        nc_inq_dim(in, dims[d], dn, &len);
        dim_of[dims[d]] = out.dim(dn, len);
      }
      odims.push_back(dim_of[dims[d]]);
    }
    const int ov = out.var(name, type, odims);
    for (int a = 0; a < natts; ++a) {
      char an[NC_MAX_NAME + 1];
      nc_inq_attname(in, v, a, an);
      out.copy(in, v, an, ov);
    }
    std::size_t n = 1;
    for (int d = 0; d < nd; ++d) {
      std::size_t len = 0;
      nc_inq_dimlen(in, dims[d], &len);
      n *= len;
    }
    std::vector<double> buf(n);
    nc_get_var_double(in, v, buf.data());
    out.values(ov, std::move(buf));
  }
  if (nc_inq_att(in, NC_GLOBAL, "Conventions", nullptr, nullptr) == NC_NOERR) {
    out.copy(in, NC_GLOBAL, "Conventions", NC_GLOBAL);
  }
  out.close();
  nc_close(in);
}

// The January and July pages of surface temperature, each taken out on its
// own with its coordinates (as `ncks -v` does), join into one series of two
// steps with cdo mergetime: their time coordinates and climatology bounds
// are all cdo needs.
TEST_F(SampleJobNetcdf, MonthlyPanelsJoinWithCdoMergetime) {
  if (!have("cdo")) GTEST_SKIP() << "cdo is not installed";
  NcRead nc(nc_);
  ASSERT_EQ(nc.var("p001_1_TS").dims[0], "time_jan");
  ASSERT_EQ(nc.var("p002_1_TS").dims[0], "time_jul");
  const fs::path dir = kWork.string() + "-mergetime";
  fs::remove_all(dir);
  fs::create_directories(dir);
  extract(nc_, "p001_1_TS", dir / "jan.nc");
  extract(nc_, "p002_1_TS", dir / "jul.nc");
  std::string out, err;
  ASSERT_EQ(
      sh("cd '" + dir.string() + "' && cdo -s mergetime -chname,p001_1_TS,TS jan.nc -chname,p002_1_TS,TS jul.nc ts.nc",
         &out, &err),
      0)
      << err;
  EXPECT_EQ(err, "");
  ASSERT_EQ(sh("cdo -s showtimestamp '" + (dir / "ts.nc").string() + "'", &out, &err), 0) << err;
  EXPECT_EQ(out, "  0001-01-16T12:00:00  0001-07-16T12:00:00\n");
  NcRead ts(dir / "ts.nc");
  const auto& time = ts.var("TS").dims[0];
  EXPECT_EQ(ts.values(ts.text(time, "climatology")), (std::vector<double>{0, 31, 181, 212}));
  const auto joined = ts.values("TS");
  const auto jan = nc.values("p001_1_TS"), jul = nc.values("p002_1_TS");
  ASSERT_EQ(joined.size(), jan.size() + jul.size());
  EXPECT_TRUE(std::equal(jan.begin(), jan.end(), joined.begin()));
  EXPECT_TRUE(std::equal(jul.begin(), jul.end(), joined.begin() + static_cast<std::ptrdiff_t>(jan.size())));
}

// Only a panel that is one part of the year has a time: a difference of
// January and July has none (its cell_methods fall back on the standard name
// time), nor has a panel in days of the record (months switched off).
TEST(CfPanelFileProgram, PanelsOfNoSinglePeriodHaveNoTime) {
  ensure_sample_job();
  const fs::path site = kWork / "sample-runs" / "vantor.site";
  const fs::path dir = kWork.string() + "-no-time";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(site, dir / "vantor.site");
  { std::ofstream(dir / "request") << "  pa\n  -1  1  1  1  1  1  0 TS\n  -1  1  7  7  1  1  0 TS\n*\n==========\n"; }
  std::string out;
  ASSERT_EQ(sh("cd '" + dir.string() + "' && '" VANTOR_EXE "' < request", &out), 0) << out;
  {
    NcRead nc(dir / "data_gcm.nc");
    EXPECT_EQ(nc.var("p001_1_TS").dims, (std::vector<std::string>{"lat", "lon"}));
    EXPECT_EQ(nc.text("p001_1_TS", "cell_methods"), "time: mean");
    EXPECT_EQ(nc.text("p001_1_TS_zonal_all", "cell_methods"), "time: mean longitude: mean");
    EXPECT_EQ(nc.ints("p001_1_TS", "period"), (std::vector<int>{1, 7}));
    EXPECT_EQ(nc.text("p001_1_TS", "source_files"), (kWork / "sample-runs" / "Runpres" / "PRES012.nc").string());
  }
  { std::ofstream(dir / "vantor.site", std::ios::app) << "lmonths = off\n"; }
  { std::ofstream(dir / "request") << "  pa\n   1  1  1  1  1  1  0 TS\n*\n==========\n"; }
  ASSERT_EQ(sh("cd '" + dir.string() + "' && '" VANTOR_EXE "' < request", &out), 0) << out;
  NcRead nc(dir / "data_gcm.nc");
  EXPECT_NE(nc.text("p001_1_TS", "long_name").find("day:"), std::string::npos);
  EXPECT_EQ(nc.var("p001_1_TS").dims, (std::vector<std::string>{"lat", "lon"}));
}

// A run ended by a fatal error (a bad request, a file-size limit) leaves the
// previous data_gcm.nc as it was and no temporary file; netcdf_output = off
// writes none.
TEST(CfPanelFileProgram, FatalErrorKeepsThePreviousFileAndOffWritesNone) {
  ensure_sample_job();
  const fs::path site = kWork / "sample-runs" / "vantor.site";
  ASSERT_TRUE(fs::exists(site));
  const fs::path dir = kWork.string() + "-fatal";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(site, dir / "vantor.site");
  { std::ofstream(dir / "data_gcm.nc") << "previous"; }
  { std::ofstream(dir / "request") << "  pa\n   1  1  1  1  1  1  0 TS\n*\n  xx\n"; }
  std::string out;
  EXPECT_EQ(sh("cd '" + dir.string() + "' && '" VANTOR_EXE "' < request", &out), 1) << out;
  EXPECT_EQ(test::read_file(dir / "data_gcm.nc"), "previous");
  EXPECT_FALSE(fs::exists(dir / "data_gcm.nc.part"));

  // A file-size limit that data_gcm stays below but the values of the twin do
  // not reach: a fatal error naming data_gcm.nc, the previous file kept.
  { std::ofstream(dir / "request") << "  pa\n   2  1  1  1  1  1  0 TS\n   2  1  7  7  1  1  0 TS\n*\n*\n==========\n"; }
  EXPECT_EQ(sh("cd '" + dir.string() + "' && bash -c \"trap '' XFSZ; ulimit -f 64; exec '" VANTOR_EXE "' < request\"", &out),
            1) << out;
  EXPECT_NE(out.find("*** Error: cannot write data_gcm.nc"), std::string::npos) << out;
  EXPECT_LT(fs::file_size(dir / "data_gcm"), 64u * 1024u);
  EXPECT_EQ(test::read_file(dir / "data_gcm.nc"), "previous");
  EXPECT_FALSE(fs::exists(dir / "data_gcm.nc.part"));

  // The same request without the bad block writes the file; off writes none.
  { std::ofstream(dir / "request") << "  pa\n   1  1  1  1  1  1  0 TS\n*\n==========\n"; }
  fs::remove(dir / "data_gcm.nc");
  EXPECT_EQ(sh("cd '" + dir.string() + "' && '" VANTOR_EXE "' < request", &out), 0) << out;
  NcRead nc(dir / "data_gcm.nc");
  EXPECT_EQ(nc.panels(), std::vector<std::string>{"p001_1_TS"});
  fs::remove(dir / "data_gcm.nc");
  { std::ofstream(dir / "vantor.site", std::ios::app) << "netcdf_output = off\n"; }
  EXPECT_EQ(sh("cd '" + dir.string() + "' && '" VANTOR_EXE "' < request", &out), 0) << out;
  EXPECT_FALSE(fs::exists(dir / "data_gcm.nc"));
  EXPECT_TRUE(fs::exists(dir / "data_gcm"));
}

}  // namespace
}  // namespace vantor
