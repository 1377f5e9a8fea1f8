// The sample run set as vantor sees it: files, site file, histories, and determinism.
#include <netcdf.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/site_config.h"
#include "history/grid_catalogue.h"
#include "history/history_reader.h"
#include "history/model_form.h"
#include "sample/cmip_models.h"
#include "sample/history_variables.h"
#include "sample/run_layout.h"
#include "sample_fixture.h"
#include "support/read_value.h"
#include "support/text_lines.h"

namespace vantor::sample::test {
namespace {

// True when stat succeeds, for a file or a directory alike.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Parses the site file's text into a fresh catalogue, with "." as the third argument.
RunCatalogue catalogue(const std::string& site_path) {
  RunCatalogue cat;
  configure_catalogue(cat, vantor::test::read_file(site_path), ".");
  return cat;
}

// Area-weighted mean of a 96 x 48 field.
double global_mean(const double* f) {
  // Only the weights from grid_latitudes are used: every point of row j weighs w[j], so the result
  // is sum(f w) / sum(w), and a constant field gives back that constant.
  double w[kStdLat], phi[kStdLat];
  grid_latitudes(kStdLat, phi, w);
  double s = 0.0, a = 0.0;
  for (int j = 0; j < kStdLat; ++j) {
    for (int i = 0; i < kStdLon; ++i) {
      s += f[i + kStdLon * j] * w[j];
      a += w[j];
    }
  }
  return s / a;
}

// files() lists paths relative to the set's directory; each must exist and be non-empty.
TEST_F(SampleSetTest, EveryFileIsWrittenAndTheSiteFileNamesEveryRun) {
  ASSERT_FALSE(files().empty());
  for (const auto& f : files()) {
    struct stat st;
    ASSERT_EQ(::stat(path(f).c_str(), &st), 0) << f;
    EXPECT_GT(st.st_size, 0) << f;
  }
  const RunCatalogue cat = catalogue(path("vantor.site"));
  for (const SampleRun& r : sample_runs()) {
    // A slot's path is the directory plus the run's tail; a NetCDF run's file adds ".nc", while a
    // run in the model's form is the bare name and must have no ".nc" file beside it.
    const std::string base = cat.slot(r.slot).str();
    EXPECT_EQ(base, dir() + "/" + r.tail) << "slot " << r.slot;
    if (r.form == RunForm::NetCdf) {
      EXPECT_TRUE(exists(base + ".nc")) << base;
    } else {
      EXPECT_TRUE(exists(base)) << base;
      EXPECT_FALSE(exists(base + ".nc")) << "only the model's form: " << base;
    }
  }
  // Ensembles of five in groups 1 to 4; group 5 ends with the observations.
  const std::array<std::int32_t, 10> ifilin{-5, -15, -25, -35, -46, -51, -61, 0, 0, 0};
  // The whole array is compared, so any extra, missing or reordered entry fails.
  EXPECT_EQ(cat.IFILIN, ifilin);
  EXPECT_EQ(cat.site.climatology_dir, dir() + "/Clim");
  // The site directories are joined with paths inside them, so each must point where the writer
  // put the files.
  EXPECT_TRUE(exists(SiteConfig::join(cat.site.climatology_dir, "Cru/ctmp8190.dat")));
  EXPECT_TRUE(exists(SiteConfig::join(cat.site.data_dir, "Datafiles/V2/data_basin_T31")));
  EXPECT_TRUE(exists(SiteConfig::join(cat.site.stormfilter_dir, "Runpresa/stormfilt.pres.djf.dat")));
  for (const CccRun& r : ccc_runs()) EXPECT_TRUE(exists(cat.slot(r.slot).str() + "_gt.mon"));
  // The season job's site file is this one with the season switch appended:
  // the switch is not among its keys already.
  RunCatalogue seasons;
  // Appending to the text keeps every other key; LSEAS3 must then read as on, which also proves
  // the key parses.
  configure_catalogue(seasons, vantor::test::read_file(path("vantor.site")) + "lseas3          = on\n", ".");
  EXPECT_TRUE(on(seasons.LSEAS3));
}

TEST_F(SampleSetTest, HistoriesHoldTheirVariablesWithUnitsAndMonthLongTimeBounds) {
  struct Case {
    int slot, nlon, nlat, nlev;
  };
  // Each case gives a slot and its expected longitude, latitude and level counts; a level count of
  // 0 means the file has no "lev" dimension.
  for (const Case c : {Case{1, 96, 48, 18}, Case{11, 96, 48, 0}, Case{21, 96, 48, 0}, Case{41, 128, 64, 18},
                       Case{42, 48, 40, 18}, Case{46, 96, 48, 0}}) {
    const SampleRun* run = nullptr;
    for (const auto& r : sample_runs()) {
      if (r.slot == c.slot) run = &r;
    }
    ASSERT_NE(run, nullptr);
    int nc = -1;
    ASSERT_EQ(nc_open(path(run->tail + ".nc").c_str(), NC_NOWRITE, &nc), NC_NOERR) << run->tail;
    // Returns 0 for a dimension that is absent, which is how the surface-only cases are checked.
    const auto dim = [&](const char* name) {
      int id = -1;
      std::size_t len = 0;
      if (nc_inq_dimid(nc, name, &id) != NC_NOERR) return std::size_t{0};
      nc_inq_dimlen(nc, id, &len);
      return len;
    };
    EXPECT_EQ(dim("lon"), static_cast<std::size_t>(c.nlon)) << run->tail;
    EXPECT_EQ(dim("lat"), static_cast<std::size_t>(c.nlat)) << run->tail;
    EXPECT_EQ(dim("lev"), static_cast<std::size_t>(c.nlev)) << run->tail;
    ASSERT_EQ(dim("time"), 12u);

    // Mid-month times and bounds one month long.
    int vt = -1, vb = -1;
    ASSERT_EQ(nc_inq_varid(nc, "time", &vt), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(nc, "time_bnds", &vb), NC_NOERR);
    // Sized for twelve times and twelve bound pairs; the time dimension was just asserted to be
    // 12.
    float t[12], b[24];
    nc_get_var_float(nc, vt, t);
    nc_get_var_float(nc, vb, b);
    // Month k is bounded by b[2k] and b[2k + 1]: its span equals the month's length, its time is
    // the midpoint, and it starts where month k - 1 ended, so with b[0] at 0 each month starts at
    // the sum of the earlier months' lengths.
    for (int k = 0; k < 12; ++k) {
      EXPECT_FLOAT_EQ(b[2 * k + 1] - b[2 * k], static_cast<float>(kMonthDays[static_cast<std::size_t>(k)]));
      EXPECT_FLOAT_EQ(t[k], 0.5f * (b[2 * k] + b[2 * k + 1]));
      if (k > 0) {
        EXPECT_FLOAT_EQ(b[2 * k], b[2 * k - 1]);
      }
    }
    EXPECT_FLOAT_EQ(b[0], 0.0f);

    // Every variable of the run's set, with its units as the model writes them.
    for (const HistoryVariable* v : variables_of(run->set)) {
      int id = -1;
      ASSERT_EQ(nc_inq_varid(nc, v->name, &id), NC_NOERR) << run->tail << " " << v->name;
      char units[64] = {};
      std::size_t len = 0;
      ASSERT_EQ(nc_inq_attlen(nc, id, "units", &len), NC_NOERR);
      // nc_get_att_text does not append a terminating zero; the check leaves room for the zero
      // already in the cleared buffer, so EXPECT_STREQ sees a terminated string.
      ASSERT_LT(len, sizeof units);
      nc_get_att_text(nc, id, "units", units);
      EXPECT_STREQ(units, v->units) << v->name;
    }
    // The surface codes of the land-sea mask.
    int vm = -1;
    // LMASK is tried first, then ORO; the first found is read for all twelve times and must hold
    // exactly the codes 0, 1 and 2, each at least once.
    if (nc_inq_varid(nc, "LMASK", &vm) == NC_NOERR || nc_inq_varid(nc, "ORO", &vm) == NC_NOERR) {
      std::vector<float> m(static_cast<std::size_t>(c.nlon * c.nlat) * 12);
      nc_get_var_float(nc, vm, m.data());
      std::set<float> codes(m.begin(), m.end());
      EXPECT_EQ(codes, (std::set<float>{0.0f, 1.0f, 2.0f})) << run->tail;
    }
    nc_close(nc);
  }
}

TEST_F(SampleSetTest, TheFieldFetchSeesAPlausibleClimateInDisplayUnits) {
  RunCatalogue cat = catalogue(path("vantor.site"));
  OverlayMap map;
  HistoryReader reader(cat, map);
  LandMask imap;
  Units30 units;
  int nlon = 0, nlat = 0;
  SourceDescription source;
  Field f{};

  struct Case {
    const char* name;
    int slot;
    const char* units;
    double mean_lo, mean_hi, min_lo, max_hi;
  };
  // Each case names a variable and slot, the expected units text, bounds on the area-weighted
  // mean, and lower and upper bounds for every value.
  const Case cases[] = {
      {"TS", 1, "@S@o@N@C", 10.0, 18.0, -70.0, 40.0},     // annual surface temperature
      {"TS", 41, "@S@o@N@C", 10.0, 18.0, -70.0, 40.0},    // 128 x 64, area-averaged
      {"TS", 42, "@S@o@N@C", 10.0, 18.0, -70.0, 40.0},    // 48 x 40, interpolated
      {"PRECIP", 1, "mm/day", 2.0, 3.5, 0.0, 25.0},
      {"AVAP", 11, "mm/day", 2.0, 3.5, 0.0, 10.0},
      {"PS", 1, "mb", 950.0, 1010.0, 500.0, 1040.0},
      {"Z500", 1, "dam", 540.0, 590.0, 480.0, 600.0},
      {"SOLIN", 1, "W/m@S@2@N@", 330.0, 350.0, 150.0, 450.0},
      {"TOTCLD", 1, " ", 0.3, 0.8, 0.0, 1.0},
      {"T_CRUCD", 46, "@S@o@N@C", 10.0, 18.0, -70.0, 40.0},
  };
  for (const Case& c : cases) {
    // The request is {name, period, slot, level}; period 0 gives the annual field, and every read
    // comes back on the 96 x 48 grid, whatever the file's own grid.
    vantor::test::take(reader.readfiel2({Name8(c.name), 0, c.slot, 1}), f.data(), imap, units, nlon, nlat, source);
    ASSERT_EQ(nlon, 96);
    ASSERT_EQ(nlat, 48);
    // The first check compares the leading characters of the units exactly; the second compares
    // the whole units text through same_text.
    EXPECT_EQ(units.view().substr(0, std::string_view(c.units).size()), c.units) << c.name << " slot " << c.slot;
    EXPECT_TRUE(same_text(units.view(), c.units)) << c.name << ": '" << units.content() << "'";
    const double mean = global_mean(f.data());
    EXPECT_GT(mean, c.mean_lo) << c.name << " slot " << c.slot;
    EXPECT_LT(mean, c.mean_hi) << c.name << " slot " << c.slot;
    // Only the first kStdPoints values belong to the field.
    const auto [lo, hi] = std::minmax_element(f.begin(), f.begin() + kStdPoints);
    EXPECT_GE(*lo, c.min_lo) << c.name;
    EXPECT_LE(*hi, c.max_hi) << c.name;
  }
  // The sample weights the reader derives from the mid-month times are
  // close to the month lengths (it takes the midpoints between samples).
  vantor::test::take(reader.readfiel2({Name8("TS"), 1, 1, 1}), f.data(), imap, units, nlon, nlat, source);
  ASSERT_EQ(source.samples(), 12);
  for (int k = 0; k < 12; ++k) {
    // A sample's weight is its end minus its begin; it must lie within 1.5 days of the month's
    // length.
    const double w = source.sample_end[static_cast<std::size_t>(k)] - source.sample_begin[static_cast<std::size_t>(k)];
    EXPECT_NEAR(w, kMonthDays[static_cast<std::size_t>(k)], 1.5) << "month " << k + 1;
  }
  // The seasonal cycle: the northern continents are warmer in July.
  Field jan{}, jul{};
  vantor::test::take(reader.readfiel2({Name8("TS"), 1, 1, 1}), jan.data(), imap, units, nlon, nlat, source);
  vantor::test::take(reader.readfiel2({Name8("TS"), 7, 1, 1}), jul.data(), imap, units, nlon, nlat, source);
  // Zero-based index i + 96 j with i = 26 and j = 40; the point must be land and at least 25
  // warmer in July than in January.
  const std::size_t siberia = static_cast<std::size_t>(26 + 96 * 40);  // about 99 E, 61 N
  EXPECT_EQ(imap[siberia], 1);
  EXPECT_GT(jul[siberia] - jan[siberia], 25.0);
  // Releases the files the reader opened during this test.
  reader.close_all();
}

TEST_F(SampleSetTest, TheRunInTheModelsOwnFormHoldsLevelsAndSurfaceFields) {
  // Reads the run stored in the model's own form instead of NetCDF.
  const ModelForm form = read_model_form(path("Raw/PRES017"));
  EXPECT_EQ(form.nlon, 96);
  EXPECT_EQ(form.nlat, 48);
  EXPECT_EQ(form.lev.size(), 18u);
  EXPECT_EQ(form.time.size(), 12u);
  std::map<std::string, FormShape> shapes;
  // shapes.at throws for an absent name, so T, TS2 and ORO must all be present.
  for (const auto& v : form.vars) shapes[v.name] = v.shape;
  EXPECT_EQ(shapes.at("T"), FormShape::Levels);
  EXPECT_EQ(shapes.at("TS2"), FormShape::Surface);
  EXPECT_EQ(shapes.at("ORO"), FormShape::Surface);
}

TEST_F(SampleSetTest, WritingTheSetAgainGivesTheSameBytes) {
  vantor::test::TempDir other;
  // A second set in another directory must list the same files in the same order.
  const auto again = write_sample_set(other.path().string(), "", /*with_cmip=*/false);
  ASSERT_EQ(again, files());
  for (const auto& f : files()) {
    std::string a = vantor::test::read_file(path(f));
    std::string b = vantor::test::read_file(other.file(f));
    // These two files hold the set's directory, so every occurrence of the other directory is
    // replaced with this suite's before the bytes are compared.
    if (f == "vantor.site" || f == "README.txt") {
      // These name the directory of the set.
      for (std::size_t at; (at = b.find(other.path().string())) != std::string::npos;) {
        b.replace(at, other.path().string().size(), dir());
      }
    }
    EXPECT_TRUE(a == b) << f << " differs";
  }
}

TEST_F(SampleSetTest, TheFullSetAddsTheCmipRunsAndLeavesEveryOtherFileAsItWas) {
  vantor::test::TempDir full;
  // Called with the defaults for the arguments after the directory, which the expectations below
  // show give the CMIP runs.
  const auto with = write_sample_set(full.path().string());
  std::set<std::string> expected(files().begin(), files().end());
  for (const auto& m : cmip_models()) {
    // insert(...).second is false for a name already in the set, so a CMIP file clashing with a
    // basic file or with another CMIP file fails.
    for (const auto& f : cmip_file_names(m)) EXPECT_TRUE(expected.insert("cmip/" + f).second) << f;
  }
  EXPECT_EQ(std::set<std::string>(with.begin(), with.end()), expected);
  // The size check adds to the set check: a duplicate in the returned list would match as a set
  // but not in size.
  EXPECT_EQ(with.size(), expected.size());
  for (const auto& f : files()) {
    if (f == "vantor.site" || f == "README.txt") continue;  // these name the directory
    EXPECT_TRUE(vantor::test::read_file(path(f)) == vantor::test::read_file(full.file(f))) << f << " differs";
  }
  // The site file names the same runs; only the README tells of the CMIP runs.
  std::string site = vantor::test::read_file(full.file("vantor.site"));
  // After the directories are swapped, the full set's site file must equal the basic one, so the
  // CMIP runs add no slots.
  for (std::size_t at; (at = site.find(full.path().string())) != std::string::npos;) {
    site.replace(at, full.path().string().size(), dir());
  }
  EXPECT_EQ(site, vantor::test::read_file(path("vantor.site")));
  // Only the full README mentions the CMIP file pattern, and the basic README never mentions
  // "cmip/".
  EXPECT_NE(vantor::test::read_file(full.file("README.txt")).find("sftlf_fx_<model>_historical_r1i1p1f1_gn.nc"), std::string::npos);
  EXPECT_EQ(vantor::test::read_file(path("README.txt")).find("cmip/"), std::string::npos);
}

}  // namespace
}  // namespace vantor::sample::test
