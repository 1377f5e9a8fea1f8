// Which variable holds a field of the program in a file read by its
// coordinates, and what the read makes of CMIP variables.
#include "history/cf_names.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/missing_flags.h"
#include "history_rig.h"
#include "support/cmip_file.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor {
namespace {

// A file of the given variables, each a field over (lat, lon), plus a "t"
// coordinate variable; kept in memory only and open while the test looks at
// it, so built by library calls of its own rather than NcBuilder.
class NameFile {
 public:
  explicit NameFile(const std::vector<std::string>& vars) {
    EXPECT_EQ(nc_create("names.nc", NC_DISKLESS | NC_CLOBBER, &ncid_), NC_NOERR);
    int dy = 0, dx = 0, dt = 0, id = 0;
    nc_def_dim(ncid_, "lat", 2, &dy);
    nc_def_dim(ncid_, "lon", 3, &dx);
    nc_def_dim(ncid_, "t", 1, &dt);
    nc_def_var(ncid_, "t", NC_DOUBLE, 1, &dt, &id);
    const int dims[2] = {dy, dx};
    for (const std::string& v : vars) EXPECT_EQ(nc_def_var(ncid_, v.c_str(), NC_FLOAT, 2, dims, &id), NC_NOERR) << v;
  }
  ~NameFile() { nc_close(ncid_); }
  int ncid() const { return ncid_; }

 private:
  int ncid_ = -1;
};

TEST(CfNames, TheMappedNameThenTheExactThenOneInOtherCase) {
  struct Case {
    std::vector<std::string> vars;  // in the file
    NameMap slot, site;
    std::string field;
    std::optional<std::string> want;
  } cases[] = {
      // The run's own map beats the site's, which beats the built-in table ...
      {{"tas", "TS2", "t_slot", "t_site"}, {{"TS2", "t_slot"}}, {{"TS2", "t_site"}}, "TS2", "t_slot"},
      {{"tas", "TS2", "t_site"}, {{"TS2", "t_slot"}}, {{"TS2", "t_site"}}, "TS2", "t_site"},
      {{"tas", "TS2"}, {{"TS2", "t_slot"}}, {{"TS2", "t_site"}}, "TS2", "tas"},
      // ... which beats the field's own name, which beats other letter case.
      {{"TS2", "ts2"}, {{"TS2", "t_slot"}}, {}, "TS2", "TS2"},
      {{"Ts2", "other"}, {}, {}, "TS2", "Ts2"},
      {{"precip"}, {}, {}, "PRECIP", "precip"},
      {{"pr", "PRECIP"}, {}, {}, "PRECIP", "pr"},
      // A map names variables as the file spells them; field names are upper case.
      {{"Near_Surface"}, {}, {{"TS2", "Near_Surface"}}, "ts2", "Near_Surface"},
      {{"near_surface"}, {}, {{"TS2", "Near_Surface"}}, "TS2", std::nullopt},
      // The maps of other fields and runs do not count.
      {{"x"}, {{"TS", "x"}}, {{"PS", "x"}}, "TS2", std::nullopt},
      // Two names in other case decide nothing; a coordinate variable is not data.
      {{"ts2", "Ts2"}, {}, {}, "TS2", std::nullopt},
      {{"ts2", "Ts2", "TS2"}, {}, {}, "TS2", "TS2"},
      {{"u"}, {}, {}, "T", std::nullopt},
      {{"ta"}, {}, {}, "T", "ta"},
      // ORO, the land-sea code, is no CMIP variable; orog is the surface height.
      {{"orog"}, {}, {}, "ORO", std::nullopt},
      {{"orog"}, {}, {}, "TOPOG", "orog"},
      {{"clt"}, {}, {}, "TOTCLD", "clt"},
      {{"sftlf"}, {}, {}, "LMASK", "sftlf"},
      {{}, {}, {}, "TS2", std::nullopt},
  };
  for (const Case& c : cases) {
    NameFile f(c.vars);
    std::string why = "stale";
    EXPECT_EQ(resolve_variable(f.ncid(), c.field, c.slot, c.site, &why), c.want) << c.field << " of " << c.vars.size();
    // A run of many files looks its fields up alike among the variables of all its files.
    std::string why_run = "stale";
    EXPECT_EQ(resolve_variable(c.vars, c.field, c.slot, c.site, &why_run), c.want) << c.field << " of a run";
    EXPECT_EQ(why_run, why) << c.field;
    if (c.want || c.vars.size() <= 1) {
      EXPECT_EQ(why, "") << c.field;
    }
  }
  // Why several names in other case give none.
  NameFile two({"ts2", "Ts2"});
  std::string why;
  EXPECT_EQ(resolve_variable(two.ncid(), "TS2", {}, {}, &why), std::nullopt);
  EXPECT_EQ(why, "field TS2: variables ts2, Ts2 differ only in letter case; map the one to read");
  EXPECT_EQ(resolve_variable(two.ncid(), "TS2", {{"TS2", "Ts2"}}, {}), "Ts2");
}

TEST(CfNames, TheTableNamesEveryFieldOnceAndLeavesTheLandSeaCodeAlone) {
  std::vector<std::string> seen;
  for (const CmipName& n : cmip_names()) {
    EXPECT_EQ(std::find(seen.begin(), seen.end(), n.field), seen.end()) << n.field;
    seen.emplace_back(n.field);
    EXPECT_EQ(cmip_variable(n.field), n.variable);
  }
  EXPECT_EQ(cmip_variable("ORO"), std::nullopt);
  for (const auto& [field, var] : {std::pair{"TS", "ts"}, {"TS2", "tas"}, {"PS", "ps"}, {"PSLEV", "psl"}, {"T", "ta"},
                                   {"U", "ua"}, {"V", "va"}, {"Q", "hus"}, {"PRECIP", "pr"}, {"PRECC", "prc"},
                                   {"AVAP", "evspsbl"}, {"RUNOFF", "mrro"}, {"TOTCLD", "clt"}, {"LMASK", "sftlf"}}) {
    EXPECT_EQ(cmip_variable(field), var) << field;
  }
}

// End to end: CMIP files read with the program's names, through the history reader.
class CmipRun : public test::FetchRig {
 protected:
  FetchStatus fetch_status(const char* name, int slot) {
    return test::take(reader->readfiel2({Name8(name), 0, slot, 1}), field->data(), *imap, units, nlon, nlat, source);
  }
  // Every point of the field is `want` within `tol`.
  void expect_everywhere(double want, double tol) {
    for (int p = 0; p < kStdPoints; ++p) ASSERT_NEAR(at(p), want, tol) << "point " << p;
  }
  static double constant(double v, int, int) { return v; }
};

TEST_F(CmipRun, TheProgramsNamesReadCmipVariablesInTheProgramsUnits) {
  using test::CmipVariable;
  test::write_cmip_file(slot_file(1), {{"tas", "K", [](int, int) { return 288.0; }},
                                       {"pr", "kg m-2 s-1", [](int, int) { return 3.0e-5; }},
                                       {"clt", "%", [](int, int) { return 62.5; }},
                                       {"sftlf", "%", [](int i, int) { return i < 48 ? 100.0 : 0.0; }, true},
                                       {"foo", "1", [](int, int) { return 1.0; }},
                                       {"Foo", "1", [](int, int) { return 2.0; }}});
  EXPECT_EQ(fetch_status("TS2", 1), FetchStatus::ok);
  EXPECT_TRUE(units == "@S@o@N@C") << units.view();
  expect_everywhere(288.0 - 273.16, 1e-9);
  EXPECT_EQ(fetch_status("PRECIP", 1), FetchStatus::ok);
  EXPECT_TRUE(units == "mm/day") << units.view();
  expect_everywhere(3.0e-5 * 86400.0, 1e-9);  // kg m-2 s-1 of water: 2.592 mm/day
  for (const char* cloud : {"TOTCLD", "CLDTOT"}) {
    EXPECT_EQ(fetch_status(cloud, 1), FetchStatus::ok);
    EXPECT_TRUE(units == " ") << units.view();  // a fraction, as the model's own files give it
    expect_everywhere(0.625, 1e-12);
  }
  // The land-area fraction gives land (1) where half the cell or more is land.
  EXPECT_EQ(fetch_status("LMASK", 1), FetchStatus::ok);
  for (int j = 0; j < kStdLat; ++j) {
    for (int i = 0; i < kStdLon; ++i) {
      const double v = at(j * kStdLon + i);
      if (i >= 2 && i <= 45) {
        EXPECT_EQ(v, 1.0) << i << "," << j;
      } else if (i >= 50 && i <= 93) {
        EXPECT_EQ(v, 0.0) << i << "," << j;
      }
      EXPECT_TRUE(v == 0.0 || v == 1.0) << v;
    }
  }
  // Names still not found keep the missing flag: absent, or two in other case.
  for (const char* name : {"PSLEV", "FOO"}) {
    EXPECT_EQ(fetch_status(name, 1), FetchStatus::missing_variable) << name;
    expect_everywhere(kMissing, 0.0);
  }
}

TEST_F(CmipRun, TheRunsMapBeatsTheSitesAndTheSitesBeatsTheTable) {
  test::write_cmip_file(slot_file(1), {{"tas", "K", [](int, int) { return 280.0; }},
                                       {"t_site", "K", [](int, int) { return 290.0; }},
                                       {"t_run", "degC", [](int, int) { return 5.0; }}});
  test::write_cmip_file(slot_file(2), {{"tas", "K", [](int, int) { return 280.0; }},
                                       {"t_site", "K", [](int, int) { return 290.0; }}});
  cat.names["TS2"] = "t_site";
  cat.run_options(1).names["TS2"] = "t_run";
  fetch("TS2", 0, 1);
  expect_everywhere(5.0 - 0.01, 1e-9);
  fetch("TS2", 0, 2);
  expect_everywhere(290.0 - 273.16, 1e-9);
}

// The threshold of the land-area fraction, and the mask a slot takes from a file of it.
TEST_F(CmipRun, AMaskFileGivesTheRunItsLandMask) {
  test::write_cmip_file(slot_file(1), {{"tas", "K", [](int, int) { return 280.0; }}});
  test::write_cmip_file(slot_file(2), {{"tas", "K", [](int, int) { return 280.0; }}});
  test::write_cmip_file(slot_file(3), {{"tas", "K", [](int, int) { return 280.0; }}});
  const std::string half = dir.file("half.nc"), less = dir.file("less.nc"), west = dir.file("west.nc");
  // CMIP fixed fields carry cell bounds besides the fraction; a file without "sftlf" gives its only variable.
  test::write_cmip_file(half, {{"sftlf", "%", [](int, int) { return 50.0; }, true}});
  test::write_cmip_file(less, {{"landfrac", "1", [](int, int) { return 0.4999; }, true}});
  test::write_cmip_file(west, {{"sftlf", "%", [](int i, int) { return i < 48 ? 100.0 : 0.0; }, true}});
  cat.run_options(1).mask = half;
  cat.run_options(2).mask = less;
  cat.run_options(3).mask = west;
  const struct {
    int slot;
    std::int32_t code;
  } runs[] = {{1, 1}, {2, 0}};
  for (const auto& r : runs) {
    imap->fill(7);
    fetch("TS2", 0, r.slot);
    for (int p = 0; p < kStdPoints; ++p) ASSERT_EQ((*imap)[static_cast<std::size_t>(p)], r.code) << r.slot << " " << p;
    // The run's file has no land mask of its own: LMASK is the mask file's.
    fetch("LMASK", 0, r.slot);
    expect_everywhere(r.code, 0.0);
  }
  fetch("TS2", 0, 3);
  EXPECT_EQ((*imap)[10], 1);
  EXPECT_EQ((*imap)[70], 0);
  // Another source writes the mask; the next read from the run gives it back.
  imap->fill(5);
  fetch("TS2", 0, 3);
  EXPECT_EQ((*imap)[10], 1);
}

// A land-area fraction of 0..1 labelled "%" would make every cell ocean: a
// fraction in percent that never exceeds 1 is read as a fraction of 1, with
// one warning line naming the file; a true percentage is read as before.
TEST_F(CmipRun, AFractionOfOneLabelledPercentIsReadAsAFractionWithAWarning) {
  const auto west = [](double land) { return [land](int i, int) { return i < 48 ? land : 0.0; }; };
  const std::string ones = dir.file("ones.nc"), percent = dir.file("percent.nc");
  test::write_cmip_file(ones, {{"sftlf", "%", west(1.0), true}});
  test::write_cmip_file(percent, {{"sftlf", "%", west(100.0), true}});
  struct Case {
    const char* what;
    std::string own_file;  // the run's file
    std::string mask;      // its slot's mask file; empty: none (LMASK is the run's own sftlf)
    std::string warning;   // the listing's line; empty: none
  };
  const std::vector<Case> cases{
      {"mask file of fractions of 1", slot_file(1), ones,
       " *** Warning: land mask file " + ones +
           " of slot 1: variable \"sftlf\" is labelled \"%\" but no value exceeds 1: taken as a fraction of 1\n"},
      {"mask file in percent", slot_file(2), percent, ""},
      {"the run's own fractions of 1", slot_file(3), "",
       " *** Warning: history file " + dir.file("run3.nc") +
           ": variable \"sftlf\" is labelled \"%\" but no value exceeds 1: taken as a fraction of 1\n"},
      {"the run's own percentages", slot_file(4), "", ""},
  };
  for (int k = 0; k < static_cast<int>(cases.size()); ++k) {
    const Case& c = cases[static_cast<std::size_t>(k)];
    const int slot = k + 1;
    std::vector<test::CmipVariable> vars{{"tas", "K", [](int, int) { return 280.0; }}};
    if (c.mask.empty()) vars.push_back({"sftlf", "%", west(slot == 3 ? 1.0 : 100.0), true});
    test::write_cmip_file(c.own_file, vars);
    cat.run_options(slot).mask = c.mask;
    testing::internal::CaptureStdout();
    fetch("LMASK", 0, slot);
    const std::string listing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(at(10), 1.0) << c.what;  // west of longitude 180: land
    EXPECT_EQ(at(70), 0.0) << c.what;
    EXPECT_EQ(listing, c.warning) << c.what;
  }
}

TEST_F(CmipRun, AMaskFileThatCannotGiveAMaskIsFatal) {
  test::write_cmip_file(slot_file(1), {{"tas", "K", [](int, int) { return 280.0; }}});
  const std::string two = dir.file("two.nc"), bare = dir.file("bare.nc"), none = dir.file("none.nc");
  test::write_cmip_file(two, {{"a", "%", [](int, int) { return 1.0; }, true},
                              {"b", "%", [](int, int) { return 1.0; }, true}});
  test::write_cmip_file(bare, {{"sftlf", "", [](int, int) { return 1.0; }, true}});
  const struct {
    std::string file, needle;
  } cases[] = {
      {two, "land mask file " + two + " of slot 1: no variable \"sftlf\" and not one data variable to take for it (a, b)"},
      {bare, "land mask file " + bare + " of slot 1: variable \"sftlf\" has no units"},
      {none, "land mask file " + none + " of slot 1: cannot be opened"},
  };
  for (const auto& c : cases) {
    cat.run_options(1).mask = c.file;
    reader = std::make_unique<HistoryReader>(cat, *map);
    try {
      fetch("TS2", 0, 1);
      ADD_FAILURE() << c.file;
    } catch (const Fatal& f) {
      EXPECT_NE(f.joined().find(c.needle), std::string::npos) << f.joined();
    }
  }
}

}  // namespace
}  // namespace vantor
