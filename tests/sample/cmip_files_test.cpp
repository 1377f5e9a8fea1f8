// The CMIP-style runs of the sample set as a CMIP reader opens them: file
// names and time chunks, dimensions, coordinates with bounds, the noleap
// calendar, CF and global attributes, compression, and a plausible climate.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "sample/cmip_files.h"
#include "sample/cmip_models.h"
#include "sample/sample_paths.h"
#include "sample/standard_mask.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace vantor::sample::test {
namespace {

// Used only to turn the degree bounds in area_mean into radians for the sine weights.
constexpr double kPi = 3.14159265358979323846;

// One file opened read-only through the netCDF C library.
class Opened {
 public:
  // The open status is kept so that ok() can report it and the destructor closes only a file that
  // actually opened.
  explicit Opened(const std::string& path) : path_(path) { status_ = nc_open(path.c_str(), NC_NOWRITE, &id_); }
  // Each Opened is a scope guard: tests that create one inside a loop close that file at the end
  // of the iteration.
  ~Opened() {
    if (status_ == NC_NOERR) nc_close(id_);
  }
  bool ok() const { return status_ == NC_NOERR; }
  int id() const { return id_; }

  // Gives -1 when the file has no such variable; tests compare against -1 to check that a variable
  // is present or absent.
  int var(const std::string& name) const {
    int v = -1;
    return nc_inq_varid(id_, name.c_str(), &v) == NC_NOERR ? v : -1;
  }
  std::string text(int var, const char* att) const {
    std::size_t len = 0;
    if (nc_inq_attlen(id_, var, att, &len) != NC_NOERR) return "<none>";
    std::string s(len, '\0');
    nc_get_att_text(id_, var, att, s.data());
    return s;
  }
  // Resolves the variable by name through var(), then reads the attribute as above.
  std::string text(const std::string& var, const char* att) const { return text(this->var(var), att); }
  // Names of a variable's dimensions, in order.
  std::vector<std::string> dims(const std::string& name) const {
    // Dimension names come back in the variable's declared order. A scalar variable has nd == 0,
    // so the list is empty, which is what the height check relies on.
    const int v = var(name);
    int nd = 0;
    nc_inq_varndims(id_, v, &nd);
    std::vector<int> ids(static_cast<std::size_t>(nd));
    if (nd > 0) nc_inq_vardimid(id_, v, ids.data());
    std::vector<std::string> out;
    for (int d : ids) {
      char dn[NC_MAX_NAME + 1] = {};
      nc_inq_dimname(id_, d, dn);
      out.emplace_back(dn);
    }
    return out;
  }
  // Gives 0 for a dimension the file lacks, so a missing dimension makes a size product in
  // doubles() or floats() zero.
  std::size_t dim_len(const char* name) const {
    int d = -1;
    std::size_t len = 0;
    if (nc_inq_dimid(id_, name, &d) != NC_NOERR) return 0;
    nc_inq_dimlen(id_, d, &len);
    return len;
  }
  // Sizes the buffer as the product of the variable's dimension lengths and reads the whole
  // variable, converted by the library. A scalar has no dimensions, so n stays 1 and height reads
  // as a single value.
  std::vector<double> doubles(const std::string& name) const {
    const int v = var(name);
    std::size_t n = 1;
    for (const auto& d : dims(name)) n *= dim_len(d.c_str());
    std::vector<double> out(n);
    nc_get_var_double(id_, v, out.data());
    return out;
  }
  // Same sizing as doubles(), but read as float, the type the data variables are stored in.
  // EveryValueReadsTheSameAsFloatAndAsDouble compares the two reads.
  std::vector<float> floats(const std::string& name) const {
    const int v = var(name);
    std::size_t n = 1;
    for (const auto& d : dims(name)) n *= dim_len(d.c_str());
    std::vector<float> out(n);
    nc_get_var_float(id_, v, out.data());
    return out;
  }

 private:
  std::string path_;
  // Stays -1 until nc_open succeeds.
  int id_ = -1;
  int status_ = NC_NOERR;
};

// The CMIP-style runs as vantor-sample writes them into the set's cmip/
// directory, written once for all tests of the suite.
class CmipRunsTest : public ::testing::Test {
 protected:
  // The files are written once into one shared temporary directory. Every test reads that copy,
  // and written_ keeps the list of relative names for tests that walk over all files.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<vantor::test::TempDir>();
    written_ = write_runs(dir_->path().string());
  }
  // Releases the shared directory after the suite's last test.
  static void TearDownTestSuite() { dir_.reset(); }

  // Writes every model into dir/cmip; the names written, relative to dir.
  static std::vector<std::string> write_runs(const std::string& dir) {
    StandardMask mask;
    // The mask has to be read first, because the standard grid every model is written against is
    // built from it.
    read_standard_mask(locate_standard_mask(""), mask);
    const SampleGrid standard = standard_grid(mask);
    make_directories(dir + "/cmip");
    std::vector<std::string> names;
    for (const auto& m : cmip_models()) {
      write_cmip_model(dir + "/cmip", standard, m);
      for (const auto& f : cmip_file_names(m)) names.push_back("cmip/" + f);
    }
    return names;
  }
  // Paths are relative to the shared directory, so written() entries such as "cmip/..." can be
  // passed straight in.
  static std::string path(const std::string& tail) { return dir_->file(tail); }
  static const std::vector<std::string>& written() { return written_; }

 private:
  static inline std::unique_ptr<vantor::test::TempDir> dir_;
  static inline std::vector<std::string> written_;
};

// Looks a model up by name and throws std::runtime_error when no model matches, so a misspelt name
// fails the test instead of reading garbage.
const CmipModel& model(const std::string& name) {
  for (const auto& m : cmip_models()) {
    if (m.name == name) return m;
  }
  throw std::runtime_error("no model " + name);
}

// Area-weighted mean of the valid values of one (lat, lon) map, weights from the latitude bounds.
double area_mean(const float* f, const std::vector<double>& lat_bnds, std::size_t nlon) {
  // Each row's weight is the absolute difference of the sines of its bounds, which is proportional
  // to the area of that latitude band. Example: a band from 0 to 30 degrees weighs 0.5, while a
  // band from 60 to 90 weighs about 0.134. The fabs makes the result the same for north-first and
  // south-first rows. If no value is valid, a stays 0 and the quotient is not a number.
  double s = 0.0, a = 0.0;
  for (std::size_t j = 0; j < lat_bnds.size() / 2; ++j) {
    const double w = std::fabs(std::sin(lat_bnds[2 * j + 1] * kPi / 180.0) - std::sin(lat_bnds[2 * j] * kPi / 180.0));
    for (std::size_t i = 0; i < nlon; ++i) {
      // Maps are stored row by row with nlon values per row. Anything at or above 1e19 is taken as
      // the 1e20 fill value and left out.
      const float v = f[j * nlon + i];
      if (v >= 1.0e19f) continue;
      s += w * v;
      a += w;
    }
  }
  return s / a;
}

TEST_F(CmipRunsTest, CmipFilesAreNamedByVariableTableModelExperimentMemberGridAndYears) {
  const std::vector<std::string> expected{
      "tas_Amon_modelA_historical_r1i1p1f1_gn_185001-194912.nc", "tas_Amon_modelA_historical_r1i1p1f1_gn_195001-201412.nc",
      "pr_Amon_modelA_historical_r1i1p1f1_gn_185001-194912.nc",  "pr_Amon_modelA_historical_r1i1p1f1_gn_195001-201412.nc",
      "ps_Amon_modelA_historical_r1i1p1f1_gn_185001-194912.nc",  "ps_Amon_modelA_historical_r1i1p1f1_gn_195001-201412.nc",
      "ta_Amon_modelA_historical_r1i1p1f1_gn_185001-194912.nc",  "ta_Amon_modelA_historical_r1i1p1f1_gn_195001-201412.nc",
      "sftlf_fx_modelA_historical_r1i1p1f1_gn.nc"};
  // modelA's list is checked exactly, time-varying variables in two chunks and the fixed field
  // last. The loop below then checks the contents of every model's files.
  EXPECT_EQ(cmip_file_names(model("modelA")), expected);
  ASSERT_EQ(cmip_models().size(), 2u);
  for (const auto& m : cmip_models()) {
    for (const auto& f : cmip_file_names(m)) {
      Opened nc(path("cmip/" + f));
      ASSERT_TRUE(nc.ok()) << f;
      // The name says what the file holds.
      const std::string var = f.substr(0, f.find('_'));
      EXPECT_EQ(nc.text(NC_GLOBAL, "variable_id"), var) << f;
      EXPECT_EQ(nc.text(NC_GLOBAL, "source_id"), m.name) << f;
      EXPECT_EQ(nc.text(NC_GLOBAL, "table_id"), var == "sftlf" ? "fx" : "Amon") << f;
      EXPECT_EQ(nc.text(NC_GLOBAL, "frequency"), var == "sftlf" ? "fx" : "mon") << f;
      EXPECT_EQ(nc.text(NC_GLOBAL, "experiment_id"), "historical") << f;
      EXPECT_EQ(nc.text(NC_GLOBAL, "variant_label"), "r1i1p1f1") << f;
      EXPECT_EQ(nc.text(NC_GLOBAL, "grid_label"), "gn") << f;
      // Only the first six characters are compared, so a Conventions string that names more
      // conventions after CF-1.7 still passes.
      EXPECT_EQ(nc.text(NC_GLOBAL, "Conventions").substr(0, 6), "CF-1.7") << f;
      EXPECT_NE(nc.var(var), -1) << f;
    }
  }
}

TEST_F(CmipRunsTest, CmipVariablesCarryTheirCfAttributesAndAreCompressedNetcdf4) {
  struct Case {
    const char* var;
    const char* standard_name;
    const char* units;
    std::vector<std::string> dims;
  };
  const std::vector<Case> cases{
      {"tas", "air_temperature", "K", {"time", "lat", "lon"}},
      {"pr", "precipitation_flux", "kg m-2 s-1", {"time", "lat", "lon"}},
      {"ps", "surface_air_pressure", "Pa", {"time", "lat", "lon"}},
      {"ta", "air_temperature", "K", {"time", "plev", "lat", "lon"}},
      {"sftlf", "land_area_fraction", "%", {"lat", "lon"}},
  };
  for (const auto& m : cmip_models()) {
    for (const Case& c : cases) {
      // sftlf has no time axis and so no year range in its name. The other variables use their
      // 1950-2014 chunk.
      const std::string f = c.var == std::string("sftlf")
                                ? "sftlf_fx_" + m.name + "_historical_r1i1p1f1_gn.nc"
                                : std::string(c.var) + "_Amon_" + m.name + "_historical_r1i1p1f1_gn_195001-201412.nc";
      Opened nc(path("cmip/" + f));
      ASSERT_TRUE(nc.ok()) << f;
      int format = 0;
      nc_inq_format(nc.id(), &format);
      EXPECT_EQ(format, NC_FORMAT_NETCDF4_CLASSIC) << f;
      EXPECT_EQ(nc.dims(c.var), c.dims) << f;
      const int v = nc.var(c.var);
      nc_type type = 0;
      nc_inq_vartype(nc.id(), v, &type);
      EXPECT_EQ(type, NC_FLOAT) << f;
      EXPECT_EQ(nc.text(v, "standard_name"), c.standard_name) << f;
      EXPECT_EQ(nc.text(v, "units"), c.units) << f;
      EXPECT_NE(nc.text(v, "long_name"), "<none>") << f;
      EXPECT_NE(nc.text(v, "cell_methods"), "<none>") << f;
      float fill = 0.0f, missing = 0.0f;
      EXPECT_EQ(nc_get_att_float(nc.id(), v, "_FillValue", &fill), NC_NOERR) << f;
      EXPECT_EQ(nc_get_att_float(nc.id(), v, "missing_value", &missing), NC_NOERR) << f;
      // Both fill attributes must equal 1e20; area_mean's and the test below's threshold of 1e19
      // depend on this value.
      EXPECT_EQ(fill, 1.0e20f) << f;
      EXPECT_EQ(missing, 1.0e20f) << f;
      int shuffle = 0, deflate = 0, level = 0;
      nc_inq_var_deflate(nc.id(), v, &shuffle, &deflate, &level);
      // Shuffle and deflate must both be on. The deflate level is not checked.
      EXPECT_TRUE(shuffle && deflate) << f;
      // One chunk a time sample, as the archive's files are chunked.
      int storage = 0;
      // One chunk length per dimension, so the vector is sized to the variable's rank before the
      // query.
      std::vector<std::size_t> chunks(c.dims.size());
      nc_inq_var_chunking(nc.id(), v, &storage, chunks.data());
      EXPECT_EQ(storage, NC_CHUNKED) << f;
      // Time-varying variables must be chunked one time sample at a time, and time must be the
      // unlimited dimension.
      if (c.dims.front() == "time") {
        EXPECT_EQ(chunks.front(), 1u) << f;
        int unlimited = -1, time = -1;
        nc_inq_unlimdim(nc.id(), &unlimited);
        nc_inq_dimid(nc.id(), "time", &time);
        EXPECT_EQ(unlimited, time) << f;
      }
      // tas lies 2 m above the ground: a scalar coordinate the variable names.
      if (c.var == std::string("tas")) {
        EXPECT_EQ(nc.text(v, "coordinates"), "height");
        ASSERT_NE(nc.var("height"), -1);
        EXPECT_TRUE(nc.dims("height").empty());
        EXPECT_EQ(nc.doubles("height"), std::vector<double>{2.0});
        EXPECT_EQ(nc.text("height", "units"), "m");
      }
    }
  }
}

TEST_F(CmipRunsTest, CmipChunksJoinIntoOneNoleapMonthlyRecordFrom1850To2014) {
  for (const auto& m : cmip_models()) {
    for (const char* var : {"tas", "pr", "ps", "ta"}) {
      std::vector<double> times, bounds;
      for (const char* years : {"185001-194912", "195001-201412"}) {
        const std::string f = std::string(var) + "_Amon_" + m.name + "_historical_r1i1p1f1_gn_" + years + ".nc";
        Opened nc(path("cmip/" + f));
        ASSERT_TRUE(nc.ok()) << f;
        // A chunk whose years start with "18" covers 1850-1949, giving 100 × 12 = 1200 months. The
        // other covers 1950-2014, giving 65 × 12 = 780.
        EXPECT_EQ(nc.dim_len("time"), years[0] == '1' && years[1] == '8' ? 1200u : 780u) << f;
        EXPECT_EQ(nc.text("time", "units"), "days since 1850-01-01") << f;
        EXPECT_EQ(nc.text("time", "calendar"), "noleap") << f;
        EXPECT_EQ(nc.text("time", "axis"), "T") << f;
        EXPECT_EQ(nc.text("time", "standard_name"), "time") << f;
        EXPECT_EQ(nc.text("time", "bounds"), "time_bnds") << f;
        EXPECT_EQ(nc.dims("time_bnds"), (std::vector<std::string>{"time", "bnds"})) << f;
        const auto t = nc.doubles("time"), b = nc.doubles("time_bnds");
        times.insert(times.end(), t.begin(), t.end());
        bounds.insert(bounds.end(), b.begin(), b.end());
      }
      // 165 years of 365 days, month after month without gap or overlap,
      // each sample in the middle of its month.
      ASSERT_EQ(times.size(), 1980u) << var;
      EXPECT_EQ(bounds.front(), 0.0);
      // 165 × 365 = 60225 days, the end of a record with no leap days.
      EXPECT_EQ(bounds.back(), 165.0 * 365.0);
      // Entry 2 × 1200 is the lower bound of sample 1200, the first sample of the second chunk,
      // and 100 × 365 = 36500 days.
      EXPECT_EQ(bounds[2 * 1200], 100.0 * 365.0);  // the second chunk starts on 1950-01-01
      for (std::size_t k = 0; k < times.size(); ++k) {
        // k % 12 takes the month of the year, so sample 0 is January and its bounds must be one
        // noleap January apart.
        EXPECT_EQ(bounds[2 * k + 1] - bounds[2 * k], kMonthDays[k % 12]) << var << " sample " << k;
        // Exact equality holds because the bounds are whole days, so their midpoint is exact in
        // double.
        EXPECT_EQ(times[k], 0.5 * (bounds[2 * k] + bounds[2 * k + 1])) << var << " sample " << k;
        if (k > 0) {
          // Each lower bound equals the previous upper bound: no gap and no overlap, even across
          // the chunk join at sample 1200.
          EXPECT_EQ(bounds[2 * k], bounds[2 * k - 1]) << var << " sample " << k;
        }
      }
    }
  }
}

TEST_F(CmipRunsTest, CmipGridsHaveBoundedCoordinatesCoveringTheGlobe) {
  struct Case {
    const char* model;
    std::size_t nlon, nlat;
    bool north_first;
  };
  // The two models differ in size and in row order: modelA runs north to south, modelB south to
  // north.
  for (const Case c : {Case{"modelA", 48, 24, true}, Case{"modelB", 64, 32, false}}) {
    // A time-varying file and the fixed sftlf file are both checked, so each carries the same grid
    // description.
    for (const std::string& f : {std::string("ta_Amon_") + c.model + "_historical_r1i1p1f1_gn_185001-194912.nc",
                                std::string("sftlf_fx_") + c.model + "_historical_r1i1p1f1_gn.nc"}) {
      Opened nc(path("cmip/" + f));
      ASSERT_TRUE(nc.ok()) << f;
      EXPECT_EQ(nc.text("lon", "units"), "degrees_east");
      EXPECT_EQ(nc.text("lon", "axis"), "X");
      EXPECT_EQ(nc.text("lon", "standard_name"), "longitude");
      EXPECT_EQ(nc.text("lon", "bounds"), "lon_bnds");
      EXPECT_EQ(nc.text("lat", "units"), "degrees_north");
      EXPECT_EQ(nc.text("lat", "axis"), "Y");
      EXPECT_EQ(nc.text("lat", "standard_name"), "latitude");
      EXPECT_EQ(nc.text("lat", "bounds"), "lat_bnds");
      const auto lon = nc.doubles("lon"), lonb = nc.doubles("lon_bnds");
      const auto lat = nc.doubles("lat"), latb = nc.doubles("lat_bnds");
      ASSERT_EQ(lon.size(), c.nlon);
      ASSERT_EQ(lat.size(), c.nlat);
      ASSERT_EQ(lonb.size(), 2 * c.nlon);
      ASSERT_EQ(latb.size(), 2 * c.nlat);
      EXPECT_EQ(lon.front(), 0.0) << f;
      // Longitudes: east, each centre inside its bounds, cells end to end round the circle.
      for (std::size_t i = 0; i < c.nlon; ++i) {
        EXPECT_LT(lonb[2 * i], lon[i]);
        EXPECT_GT(lonb[2 * i + 1], lon[i]);
        if (i > 0) {
          EXPECT_EQ(lonb[2 * i], lonb[2 * i - 1]);
        }
      }
      // Cells laid end to end must close the circle exactly once.
      EXPECT_DOUBLE_EQ(lonb.back() - lonb.front(), 360.0);
      // Latitudes in the model's order, from pole to pole.
      for (std::size_t j = 0; j < c.nlat; ++j) {
        EXPECT_GT(std::fabs(latb[2 * j + 1] - latb[2 * j]), 0.0);
        EXPECT_GT(lat[j], std::min(latb[2 * j], latb[2 * j + 1]));
        EXPECT_LT(lat[j], std::max(latb[2 * j], latb[2 * j + 1]));
        if (j > 0) {
          // Latitude must decrease row by row for north-first grids and increase for the others.
          EXPECT_EQ(lat[j] < lat[j - 1], c.north_first) << f << " row " << j;
          EXPECT_EQ(latb[2 * j], latb[2 * j - 1]) << f << " row " << j;
        }
      }
      // The outermost bounds sit on the poles, on the side the row order implies.
      EXPECT_EQ(latb.front(), c.north_first ? 90.0 : -90.0) << f;
      EXPECT_EQ(latb.back(), c.north_first ? -90.0 : 90.0) << f;
    }
  }
}

TEST_F(CmipRunsTest, EveryValueReadsTheSameAsFloatAndAsDouble) {
  // A reader converting to double must see the fill values and the rounded
  // values as written (no attribute asks the library to round them again).
  for (const auto& f : written()) {
    Opened nc(path(f));
    ASSERT_TRUE(nc.ok()) << f;
    // The name is cut between the slash and the first underscore. Example: "cmip/tas_Amon_..."
    // gives find('/') = 4 and find('_') = 8, so substr(5, 3) is "tas". This works because "cmip/"
    // itself has no underscore.
    const std::string var = f.substr(f.find('/') + 1, f.find('_') - f.find('/') - 1);
    const auto as_float = nc.floats(var);
    const auto as_double = nc.doubles(var);
    ASSERT_EQ(as_float.size(), as_double.size()) << f;
    std::size_t differ = 0;
    // Each comparison yields 0 or 1, so differ counts the values whose double read is not the
    // float widened.
    for (std::size_t k = 0; k < as_float.size(); ++k) differ += static_cast<double>(as_float[k]) != as_double[k];
    EXPECT_EQ(differ, 0u) << f;
  }
}

TEST_F(CmipRunsTest, CmipPressureLevelsAndLandFractionAreWhatTheirNamesSay) {
  for (const auto& m : cmip_models()) {
    const std::string stem = "_" + m.name + "_historical_r1i1p1f1_gn";
    Opened ta(path("cmip/ta_Amon" + stem + "_195001-201412.nc"));
    ASSERT_TRUE(ta.ok());
    // Levels are stored from 1000 hPa down to 250 hPa in Pa, so level index 3 below is 250 hPa.
    EXPECT_EQ(ta.doubles("plev"), (std::vector<double>{100000.0, 85000.0, 50000.0, 25000.0}));
    EXPECT_EQ(ta.text("plev", "units"), "Pa");
    EXPECT_EQ(ta.text("plev", "axis"), "Z");
    EXPECT_EQ(ta.text("plev", "positive"), "down");
    EXPECT_EQ(ta.text("plev", "standard_name"), "air_pressure");

    Opened fx(path("cmip/sftlf_fx" + stem + ".nc"));
    ASSERT_TRUE(fx.ok());
    const auto land = fx.floats("sftlf");
    const auto lat = fx.doubles("lat");
    const std::size_t nlon = static_cast<std::size_t>(m.nlon);
    ASSERT_EQ(land.size(), nlon * lat.size());
    EXPECT_GE(*std::min_element(land.begin(), land.end()), 0.0f);
    EXPECT_LE(*std::max_element(land.begin(), land.end()), 100.0f);
    // Antarctica is land and the Southern Ocean near 55 S is not, whichever way the rows run.
    for (std::size_t j = 0; j < lat.size(); ++j) {
      double row = 0.0;
      // Zonal mean of the land fraction, in percent.
      for (std::size_t i = 0; i < nlon; ++i) row += land[j * nlon + i] / static_cast<double>(nlon);
      if (lat[j] < -80.0) {
        EXPECT_GT(row, 90.0) << m.name << " row at " << lat[j];
      }
      // Selects rows within 3 degrees of 57 S, that is between 60 S and 54 S.
      if (std::fabs(lat[j] + 57.0) < 3.0) {
        EXPECT_LT(row, 10.0) << m.name << " row at " << lat[j];
      }
    }
    // ta at 1000 hPa is missing where the ground stands above that pressure
    // (land cells), and present everywhere at 250 hPa.
    const auto t = ta.floats("ta");
    // n is the number of cells on one level. The layout is time, plev, lat, lon, so t[q] is the
    // first month at 1000 hPa and t[3n + q] is the first month at 250 hPa.
    const std::size_t n = nlon * lat.size();
    std::size_t below_1000 = 0, below_250 = 0, land_cells = 0;
    for (std::size_t q = 0; q < n; ++q) {
      below_1000 += t[q] >= 1.0e19f;
      below_250 += t[3 * n + q] >= 1.0e19f;
      land_cells += land[q] >= 50.0f;
    }
    // Missing cells at 1000 hPa must exceed half the land cells yet stay under half of all cells.
    EXPECT_GT(below_1000, land_cells / 2) << m.name;
    EXPECT_LT(below_1000, n / 2) << m.name;
    EXPECT_EQ(below_250, 0u) << m.name;
  }
}

TEST_F(CmipRunsTest, CmipRecordsHoldAPlausibleWarmingClimate) {
  // Area means of the first thirty years and of 1981-2010 (months 1572 to
  // 1931 of the record: 372 to 731 of the second chunk).
  for (const auto& m : cmip_models()) {
    const std::string stem = "_Amon_" + m.name + "_historical_r1i1p1f1_gn_";
    // Maps each variable to its pair of means (first thirty years, 1981-2010).
    std::map<std::string, std::pair<double, double>> means;
    for (const char* var : {"tas", "pr", "ps"}) {
      Opened early(path("cmip/" + std::string(var) + stem + "185001-194912.nc"));
      Opened late(path("cmip/" + std::string(var) + stem + "195001-201412.nc"));
      ASSERT_TRUE(early.ok() && late.ok());
      const auto latb = early.doubles("lat_bnds");
      // nlat is the length of lat_bnds divided by 2, so n is the number of cells in one monthly
      // map.
      const std::size_t nlon = static_cast<std::size_t>(m.nlon), n = nlon * latb.size() / 2;
      const auto a = early.floats(var), b = late.floats(var);
      double e = 0.0, l = 0.0;
      // 360 months make 30 years. The offset 372 = 31 × 12 skips 1950-1980 in the second chunk,
      // and 372 + 359 = 731 is December 2010.
      for (std::size_t k = 0; k < 360; ++k) {
        e += area_mean(a.data() + k * n, latb, nlon) / 360.0;
        l += area_mean(b.data() + (372 + k) * n, latb, nlon) / 360.0;
      }
      means[var] = {e, l};
    }
    // tas is in K: 1981-2010 must lie between 284 and 292, and warm by 0.3 to 2 K over the early
    // thirty years.
    EXPECT_GT(means["tas"].second, 284.0) << m.name;
    EXPECT_LT(means["tas"].second, 292.0) << m.name;
    EXPECT_GT(means["tas"].second - means["tas"].first, 0.3) << m.name;
    EXPECT_LT(means["tas"].second - means["tas"].first, 2.0) << m.name;
    // About 3 mm/day.
    EXPECT_GT(means["pr"].second * 86400.0, 2.0) << m.name;
    EXPECT_LT(means["pr"].second * 86400.0, 4.5) << m.name;
    EXPECT_GT(means["ps"].second, 95000.0) << m.name;
    EXPECT_LT(means["ps"].second, 101500.0) << m.name;
  }
}

TEST_F(CmipRunsTest, WritingTheRunsAgainGivesTheSameBytesAndNoScratchFile) {
  vantor::test::TempDir other;
  // Writing the runs again must give the same names in the same order.
  ASSERT_EQ(write_runs(other.path().string()), written());
  for (const auto& f : written()) {
    const std::string a = vantor::test::read_file(path(f));
    ASSERT_FALSE(a.empty()) << f;
    // Whole files are compared byte for byte, so any nondeterminism in writing fails here.
    EXPECT_TRUE(a == vantor::test::read_file(other.file(f))) << f << " differs";
  }
  std::size_t entries = 0;
  // Every entry in the second cmip directory must be a .nc file, and their count must equal the
  // names written, so no other file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(other.file("cmip"))) {
    EXPECT_EQ(e.path().extension(), ".nc") << e.path();
    ++entries;
  }
  EXPECT_EQ(entries, written().size());
}

}  // namespace
}  // namespace vantor::sample::test
