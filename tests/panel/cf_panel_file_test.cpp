// The netCDF twin of the plot file: fill values by the read's flag, zonal means,
// units, variable names, and the file's life (temporary name, rename, abandon).
#include <gtest/gtest.h>
#include <netcdf.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/missing_flags.h"
#include "panel/cf_panel_file.h"
#include "panel/udunits_markup.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

constexpr double kFill = CfPanelFile::kFill;

// A 4 x 3 panel whose field and integers the test sets point by point.
struct SmallPanel {
  std::vector<double> arr = std::vector<double>(12, 1.5);
  std::vector<std::int32_t> iarr = std::vector<std::int32_t>(12, 999);
  ZonArr zon{};
  CfPanel panel(std::string_view name, std::string_view units = "@S@o@N@C", bool with_zonal = true) {
    CfPanel p;
    p.name = name;
    p.nlon = 4;
    p.nlat = 3;
    p.arr = arr.data();
    p.iarr = iarr.data();
    p.zonal = with_zonal ? &zon : nullptr;
    p.title = "MODERN CONTROL.   field: TS   ";
    p.units_markup = units;
    p.run = {1};
    p.period = {0};
    p.level = {1};
    p.names = std::string(name);
    p.expression = name;
    return p;
  }
};

struct NcFile {
  int id = -1;
  explicit NcFile(const std::string& path) { EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR) << path; }
  ~NcFile() {
    if (id >= 0) nc_close(id);
  }
  int var(const std::string& name) const {
    int v = -1;
    EXPECT_EQ(nc_inq_varid(id, name.c_str(), &v), NC_NOERR) << name;
    return v;
  }
  std::vector<double> values(const std::string& name, std::size_t n) const {
    std::vector<double> out(n);
    EXPECT_EQ(nc_get_var_double(id, var(name), out.data()), NC_NOERR) << name;
    return out;
  }
  // The names of a variable's dimensions, in order.
  std::vector<std::string> dims(const std::string& name) const {
    int nd = 0, ids[NC_MAX_VAR_DIMS];
    EXPECT_EQ(nc_inq_var(id, var(name), nullptr, nullptr, &nd, ids, nullptr), NC_NOERR) << name;
    std::vector<std::string> out;
    for (int d = 0; d < nd; ++d) {
      char dn[NC_MAX_NAME + 1];
      nc_inq_dimname(id, ids[d], dn);
      out.emplace_back(dn);
    }
    return out;
  }
  std::string text(const std::string& name, const char* att) const {
    const int v = name.empty() ? NC_GLOBAL : var(name);
    std::size_t len = 0;
    if (nc_inq_attlen(id, v, att, &len) != NC_NOERR) return "<none>";
    std::string s(len, ' ');
    EXPECT_EQ(nc_get_att_text(id, v, att, s.data()), NC_NOERR);
    return s;
  }
};

class CfPanelFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.file("data_gcm.nc");

  // Writes the panels, each on a page of its own; the names of their variables.
  std::vector<std::string> write_pages(const std::vector<CfPanel>& panels) {
    CfPanelFile f(path);
    f.create("vantor test", "now: test");
    for (const auto& p : panels) {
      f.start_page();
      f.add(p);
    }
    f.commit("");
    return f.variables();
  }
};

// Every kind of "no value": the blanked integers of the plot file, the flag
// the read declared (whatever the field is called), a value that is not
// finite; and values that only look like another read's flag stay.
TEST_F(CfPanelFileTest, MissingPointsBecomeFillValuesByTheReadsFlag) {
  struct Case {
    double value;
    std::int32_t integer;
    double vmiss;
    bool fill;
  } cases[] = {
      {2.0, kBlankedPoint, -1.0e20, true},  // blanked in the plot file
      {-200.0, -999, -200.0, true},         // the CRU reader's flag
      {-200.0, -999, -1.0e20, false},       // an ordinary value of another read
      {999.0, 999, 999.0, true},            // PRECIPI outside its mask
      {999.0, 999, -1.0e20, false},
      {-1.0e20, -999, -1.0e20, true},  // a failed read
      {-1.0e20, -999, -200.0, false},  // no flag of this read
      {-9999.0, -999, -9999.0, true},
      {std::numeric_limits<double>::quiet_NaN(), 0, -1.0e20, true},
      {-std::numeric_limits<double>::infinity(), 0, -1.0e20, true},
  };
  CfPanelFile f(path);
  f.create("vantor test", "now: test");
  std::vector<SmallPanel> panels(std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    panels[k].arr[5] = cases[k].value;
    panels[k].iarr[5] = cases[k].integer;
    CfPanel p = panels[k].panel("TS");
    p.ipan = static_cast<int>(k) + 1;
    p.vmiss = cases[k].vmiss;
    f.start_page();
    f.add(p);
  }
  f.commit("  pa\n==========\n");
  NcFile nc(path);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string var = f.variables()[k];
    const auto v = nc.values(var, 12);
    SCOPED_TRACE(var);
    if (cases[k].fill) EXPECT_EQ(v[5], kFill);
    else EXPECT_EQ(v[5], cases[k].value);
    EXPECT_EQ(v[4], 1.5);
  }
}

TEST_F(CfPanelFileTest, NamesUnitsZonalMeansAndAttributes) {
  SmallPanel a;
  a.arr[0] = 3.25;
  a.zon[0] = {1.0, 2.0, 3.0};
  a.zon[1] = {-9999.0, 5.0, 6.0};  // no land in row 1
  a.zon[2] = {7.0, 8.0, -9999.0};  // no ocean in row 3
  CfPanelFile f(path);
  f.create("vantor 1.0.0", "now: vantor < request");
  f.start_page();
  f.add(a.panel("TS"));
  CfPanel u = a.panel("TS", "1e9 d/c3", false);
  u.ipan = 2;
  f.add(u);
  f.add(u);  // the same name twice on one panel
  CfPanel w = a.panel("PRECIP", "mm/day");
  f.start_page();
  f.add(w);
  f.commit("  pa\n   1  1  0  0  1  1  0 TS\n*\n==========\n");
  EXPECT_EQ(f.variables(), (std::vector<std::string>{"p001_1_TS", "p001_2_TS", "p001_2_TS_2", "p002_1_PRECIP"}));

  NcFile nc(path);
  EXPECT_EQ(nc.values("p001_1_TS", 12)[0], 3.25);
  EXPECT_EQ(nc.text("p001_1_TS", "units"), "degC");
  EXPECT_EQ(nc.text("p001_1_TS", "long_name"), "MODERN CONTROL.   field: TS");
  EXPECT_EQ(nc.text("p001_1_TS", "cell_methods"), "time: mean");
  EXPECT_EQ(nc.text("p001_2_TS", "units"), "<none>");
  EXPECT_EQ(nc.text("p001_2_TS", "markup_units"), "1e9 d/c3");
  EXPECT_EQ(nc.text("p002_1_PRECIP", "units"), "mm day-1");
  EXPECT_EQ(nc.values("p001_1_TS_zonal_all", 3), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(nc.values("p001_1_TS_zonal_land", 3), (std::vector<double>{kFill, 5.0, 6.0}));
  EXPECT_EQ(nc.values("p001_1_TS_zonal_ocean", 3), (std::vector<double>{7.0, 8.0, kFill}));
  EXPECT_EQ(nc.text("", "Conventions"), "CF-1.8");
  EXPECT_EQ(nc.text("", "source"), "vantor 1.0.0");
  EXPECT_EQ(nc.text("", "request"), "  pa\n   1  1  0  0  1  1  0 TS\n*\n==========\n");
  // One lat/lon pair per grid shape, 4 x 3 here, with bounds covering the sphere.
  const auto lat = nc.values("lat3", 3);
  const auto lat_b = nc.values("lat3_bnds", 6);
  const auto lon_b = nc.values("lon4_bnds", 8);
  EXPECT_NEAR(lat[1], 0.0, 1e-9);
  EXPECT_EQ(lat_b.front(), -90.0);
  EXPECT_EQ(lat_b.back(), 90.0);
  EXPECT_EQ(lat_b[1], lat_b[2]);
  EXPECT_EQ(lon_b.front(), 0.0);
  EXPECT_EQ(lon_b.back(), 360.0);
  EXPECT_EQ(nc.text("lat3", "units"), "degrees_north");
  EXPECT_EQ(nc.text("lon4", "units"), "degrees_east");
  EXPECT_FALSE(std::filesystem::exists(f.temp_path()));
}

// A row without any value is _FillValue in each of the three zonal means (the
// plot file writes -9999.0 there), and the comment says how a row is averaged.
TEST_F(CfPanelFileTest, ZonalRowsWithoutAValueAreFillValues) {
  SmallPanel a;
  a.zon[0] = {-9999.0, 2.0, -9999.0};
  a.zon[1] = {-9999.0, 5.0, -9999.0};
  a.zon[2] = {-9999.0, -9999.0, 6.0};
  const std::vector<std::string> vars = write_pages({a.panel("TS")});
  NcFile nc(path);
  EXPECT_EQ(nc.values(vars[0] + "_zonal_all", 3), (std::vector<double>{kFill, 2.0, kFill}));
  EXPECT_EQ(nc.values(vars[0] + "_zonal_land", 3), (std::vector<double>{kFill, 5.0, kFill}));
  EXPECT_EQ(nc.values(vars[0] + "_zonal_ocean", 3), (std::vector<double>{kFill, kFill, 6.0}));
  const std::string comment = nc.text(vars[0] + "_zonal_all", "comment");
  EXPECT_EQ(comment.find("count as zero"), std::string::npos) << comment;
  EXPECT_EQ(comment.rfind("the mean over the points of the row that hold a value", 0), 0u) << comment;
}

// Until commit the previous file stays as it was; a run that ends by a fatal
// error (the file object goes away uncommitted) leaves no temporary file.
TEST_F(CfPanelFileTest, PreviousFileStaysUntilCommitAndAbandonLeavesNothing) {
  { std::ofstream(path) << "previous run"; }
  {
    SmallPanel a;
    CfPanelFile f(path);
    f.create("vantor test", "now: test");
    f.add(a.panel("TS"));
    EXPECT_TRUE(std::filesystem::exists(f.temp_path()));
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    EXPECT_EQ(s, "previous run");
  }
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  EXPECT_EQ(s, "previous run");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(CfPanelFileTest, FailuresAreFatalNamingTheFile) {
  // The temporary name taken by a directory: the file cannot be created.
  std::filesystem::create_directory(path + ".part");
  CfPanelFile f(path);
  try {
    f.create("vantor test", "now: test");
    FAIL() << "no error";
  } catch (const Fatal& e) {
    EXPECT_NE(e.joined().find("data_gcm.nc"), std::string::npos) << e.joined();
  }
  EXPECT_FALSE(f.is_open());
  // The final name taken by a directory: refused before anything is written.
  std::filesystem::remove(path + ".part");
  std::filesystem::create_directory(path);
  EXPECT_THROW(f.create("vantor test", "now: test"), Fatal);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

// The period labels of the titles as parts of the year: months, the seasons
// of the season switch (over the turn of the year too) and the whole year;
// labels in days and months without a name are no calendar period.
TEST(CfPeriodOfLabel, MonthsSeasonsAndTheYear) {
  struct Case {
    const char* label;
    int first_month;  // 0: no period
    int months;
  } cases[] = {
      {"mon: JAN", 1, 1},
      {"mon: DEC            ", 12, 1},
      {"mon: JFM", 1, 3},
      {"mon: DJF", 12, 3},
      {"mon: NDJ", 11, 3},
      {"mon: JJA", 6, 3},
      {"mon: ANNUAL", 1, 12},
      {"day: ANNUAL", 0, 0},
      {"day:  31.0", 0, 0},
      {"mon: M13", 0, 0},
      {"mon: ?JF", 0, 0},
      {"mon: JAJ", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const auto p = cf_period_of_label(c.label);
    if (c.first_month == 0) {
      EXPECT_FALSE(p) << c.label;
      continue;
    }
    ASSERT_TRUE(p) << c.label;
    EXPECT_EQ(*p, (CfPeriod{c.first_month, c.months})) << c.label;
  }
}

// What each kind of panel says of itself: its units (a number without unit
// is "1", but a test map of differences has the tested field's unknown unit)
// and its comment (the divisor of the standard deviation, the map of the
// significance test by its level, this model's degrees Celsius).
TEST_F(CfPanelFileTest, EachKindOfPanelSaysWhatItIs) {
  struct Case {
    CfKind kind;
    const char* units;
    int level;
    const char* want_units;  // "<none>": no units attribute
    const char* in_comment;  // a part the comment holds ("" for no comment at all)
    const char* not_in_comment;
  } cases[] = {
      {CfKind::field, "@S@o@N@C", 1, "degC", "kelvin minus 273.16", "ensemble"},
      {CfKind::ensemble_sd, "@S@o@N@C", 1, "degC", "divided by n, the number of members (not n - 1)", "xx"},
      {CfKind::ensemble_mean, "W/m@S@2@N@", 1, "W m-2", "mean of the members of the ensemble", "273.16"},
      {CfKind::significance, " ", 3, "1", "the classes 2.5 (significant at 5 %)", "difference of the"},
      {CfKind::significance, " ", 7, "1", "the classes 2.5", "units of the tested field"},
      {CfKind::significance, "", 5, "<none>",
       "significant at the 5 % level, 0 elsewhere, in the units of the tested field", "classes"},
      {CfKind::significance, " ", 10, "<none>", "significant at the 10 % level", "classes"},
      {CfKind::significance, " ", 0, "<none>",
       "the difference of the ensemble means (higher minus this) at every point", "classes"},
      {CfKind::difference, "mm/day", 1, "mm day-1", "panel line 1 minus panel line 2", "273.16"},
      {CfKind::field, " ", 1, "1", "", ""},
      {CfKind::field, "fraction", 1, "1", "", ""},
      {CfKind::field, "flag", 1, "1", "", ""},
  };
  SmallPanel a;
  std::vector<CfPanel> panels;
  for (const auto& c : cases) {
    panels.push_back(a.panel("X", c.units, false));
    panels.back().kind = c.kind;
    panels.back().level = {c.level};
  }
  const auto vars = write_pages(panels);
  NcFile nc(path);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    const std::string& var = vars[k];
    SCOPED_TRACE(var + " units " + c.units + " level " + std::to_string(c.level));
    EXPECT_EQ(nc.text(var, "units"), c.want_units);
    EXPECT_EQ(nc.text(var, "markup_units"), "<none>");
    const std::string comment = nc.text(var, "comment");
    if (*c.in_comment == '\0') {
      EXPECT_EQ(comment, "<none>");
      continue;
    }
    EXPECT_NE(comment.find(c.in_comment), std::string::npos) << comment;
    EXPECT_EQ(comment.find(c.not_in_comment), std::string::npos) << comment;
  }
}

// A field of several names says which one it is; the files read and the area
// means come as given, one path a line.
TEST_F(CfPanelFileTest, FieldOfSeveralNamesSourceFilesAndAreaMeans) {
  SmallPanel a;
  CfPanelFile f(path);
  f.create("vantor test", "now: test");
  CfPanel p = a.panel("PRECL", "mm/day", false);
  p.field_index = 2;
  p.field_count = 2;
  p.field_name = "PRECL";
  p.kind = CfKind::ensemble_mean;
  p.source_files = {"/runs/a b/CTL01.nc", "/runs/CTL02.nc"};
  p.area_means = "globe=   2.429 ocn=   2.059 land=   3.305 range=  -0.093    9.908  ";
  f.add(p);
  f.commit("");
  NcFile nc(path);
  EXPECT_EQ(nc.text("p001_1_PRECL", "comment"),
            "mean of the members of the ensemble; field 2 of the panel (PRECL); the plotted quantity is the "
            "expression over the names");
  EXPECT_EQ(nc.text("p001_1_PRECL", "source_files"), "/runs/a b/CTL01.nc\n/runs/CTL02.nc");
  EXPECT_EQ(nc.text("p001_1_PRECL", "area_means"), "globe=   2.429 ocn=   2.059 land=   3.305 range=  -0.093    9.908");
}

// Period means of a part of the year carry a time of their own, one
// dimension per period shared by every panel of it, with climatology bounds
// in a nominal year 1 of 365 days; cell_methods name only what the variable
// has: its time dimension (or the standard name time without one), and for
// the zonal means the standard name longitude, never the absent lon.
TEST_F(CfPanelFileTest, PeriodMeansCarryTheirTimeAndCellMethodsNameWhatTheVariableHas) {
  SmallPanel a;
  struct Case {
    std::optional<CfPeriod> time;
    const char* dim;
    double centre, begin, end;
  } cases[] = {
      {CfPeriod{1, 1}, "time_jan", 15.5, 0.0, 31.0},
      {CfPeriod{7, 1}, "time_jul", 196.5, 181.0, 212.0},
      {CfPeriod{1, 1}, "time_jan", 15.5, 0.0, 31.0},
      {CfPeriod{12, 3}, "time_djf", 379.0, 334.0, 424.0},
      {CfPeriod{3, 3}, "time_mam", 105.0, 59.0, 151.0},
      {CfPeriod{1, 12}, "time_annual", 182.5, 0.0, 365.0},
      {std::nullopt, "", 0, 0, 0},
  };
  std::vector<CfPanel> panels;
  for (const auto& c : cases) {
    panels.push_back(a.panel("TS"));
    panels.back().time = c.time;
  }
  const auto vars = write_pages(panels);
  NcFile nc(path);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    const std::string& var = vars[k];
    SCOPED_TRACE(var);
    if (!c.time) {
      EXPECT_EQ(nc.dims(var), (std::vector<std::string>{"lat3", "lon4"}));
      EXPECT_EQ(nc.dims(var + "_zonal_land"), (std::vector<std::string>{"lat3"}));
      EXPECT_EQ(nc.text(var, "cell_methods"), "time: mean");
      EXPECT_EQ(nc.text(var + "_zonal_land", "cell_methods"), "time: mean longitude: mean where land");
      continue;
    }
    const std::string t = c.dim;
    EXPECT_EQ(nc.dims(var), (std::vector<std::string>{t, "lat3", "lon4"}));
    EXPECT_EQ(nc.dims(var + "_zonal_all"), (std::vector<std::string>{t, "lat3"}));
    const std::string climate = t + ": mean within years " + t + ": mean over years";
    EXPECT_EQ(nc.text(var, "cell_methods"), climate);
    EXPECT_EQ(nc.text(var + "_zonal_all", "cell_methods"), climate + " longitude: mean");
    EXPECT_EQ(nc.text(var + "_zonal_ocean", "cell_methods"), climate + " longitude: mean where sea");
    EXPECT_EQ(nc.values(t, 1), std::vector<double>{c.centre});
    EXPECT_EQ(nc.text(t, "climatology"), t + "_climatology");
    EXPECT_EQ(nc.values(t + "_climatology", 2), (std::vector<double>{c.begin, c.end}));
    EXPECT_EQ(nc.text(t, "units"), "days since 0001-01-01 00:00:00");
    EXPECT_EQ(nc.text(t, "calendar"), "noleap");
    EXPECT_EQ(nc.text(t, "standard_name"), "time");
    EXPECT_EQ(nc.text(t, "bounds"), "<none>");  // a climatological time has no bounds attribute
  }
  int ndims = 0;
  nc_inq_ndims(nc.id, &ndims);
  EXPECT_EQ(ndims, 1 + 2 + 5);  // bnds, lat3 and lon4, and one time per period
}

TEST(UdunitsMarkup, KnownTextsAndTheRest) {
  struct Case {
    const char* markup;
    const char* udunits;  // null: not in the table
  } cases[] = {
      {"@S@o@N@C", "degC"},   {"W/m@S@2@N@", "W m-2"}, {"mm/day", "mm day-1"}, {"mb", "hPa"},
      {"10@S@15@N@ W", "PW"}, {" m/s ", "m s-1"},      {"1e9 d/c3", nullptr},  {"furlongs", nullptr},
      {" ", nullptr},         {"fraction", "1"},       {"flag", "1"},
  };
  for (const auto& c : cases) {
    const auto u = udunits_of_markup(c.markup);
    if (c.udunits) {
      ASSERT_TRUE(u) << c.markup;
      EXPECT_EQ(*u, c.udunits);
    } else {
      EXPECT_FALSE(u) << c.markup;
    }
  }
}

}  // namespace
}  // namespace vantor
