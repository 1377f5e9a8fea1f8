// data_gcm.nc of the sample job, read by the tools a user would use (ncdump,
// cdo) and compared with the plot file beside it.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "panel/cf_panel_file.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

const fs::path kWork = fs::path(VANTOR_TEST_BINARY_DIR) / "cf-sample";
const fs::path kJob = kWork / "job";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command; its exit status, and its output and error in out/err.
int sh(const std::string& cmd, std::string* out = nullptr, std::string* err = nullptr) {
  const std::string pid = std::to_string(::getpid());
  const fs::path o = kWork.string() + ".out." + pid, e = kWork.string() + ".err." + pid;
  const int st = std::system((cmd + " > '" + o.string() + "' 2> '" + e.string() + "'").c_str());
  if (out) *out = slurp(o);
  if (err) *err = slurp(e);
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
      NcVar x{name, {}};
      for (int d = 0; d < nd; ++d) {
        std::size_t len = 0;
        nc_inq_dimlen(id, dims[d], &len);
        x.shape.push_back(len);
      }
      vars.push_back(x);
    }
  }
  ~NcRead() {
    if (id >= 0) nc_close(id);
  }
  std::vector<double> values(const std::string& name) const {
    int v = -1;
    EXPECT_EQ(nc_inq_varid(id, name.c_str(), &v), NC_NOERR) << name;
    std::size_t n = 1;
    for (const auto& x : vars)
      if (x.name == name)
        for (auto d : x.shape) n *= d;
    std::vector<double> out(n);
    nc_get_var_double(id, v, out.data());
    return out;
  }
  // The panel fields: variables named p<page>_... on two dimensions.
  std::vector<std::string> panels() const {
    std::vector<std::string> out;
    for (const auto& x : vars)
      if (x.name[0] == 'p' && x.shape.size() == 2) out.push_back(x.name);
    return out;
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
  for (const auto& n : nc.panels()) EXPECT_NE(out.find("double " + n + "(lat"), std::string::npos) << n;
  EXPECT_NE(out.find(":Conventions = \"CF-1.8\""), std::string::npos);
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
  EXPECT_EQ(slurp(dir / "data_gcm.nc"), "previous");
  EXPECT_FALSE(fs::exists(dir / "data_gcm.nc.part"));

  // A file-size limit that data_gcm stays below but the values of the twin do
  // not reach: a fatal error naming data_gcm.nc, the previous file kept.
  { std::ofstream(dir / "request") << "  pa\n   2  1  1  1  1  1  0 TS\n   2  1  7  7  1  1  0 TS\n*\n*\n==========\n"; }
  EXPECT_EQ(sh("cd '" + dir.string() + "' && bash -c \"trap '' XFSZ; ulimit -f 64; exec '" VANTOR_EXE "' < request\"", &out),
            1) << out;
  EXPECT_NE(out.find("*** Error: cannot write data_gcm.nc"), std::string::npos) << out;
  EXPECT_LT(fs::file_size(dir / "data_gcm"), 64u * 1024u);
  EXPECT_EQ(slurp(dir / "data_gcm.nc"), "previous");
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
