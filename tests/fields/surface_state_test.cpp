// Tests of the surface state, change and comparison fields.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor::testing {
namespace {

using SurfaceTest = CatalogueTest;

// Pi to fourteen decimals; the curl expectations use this value, not a full-precision pi.
constexpr double kPi = 3.14159265358979;

// Fields whose value depends on the longitude index only, one case per longitude.
TEST_F(SurfaceTest, PointRulesAtTheirThresholds) {
  // A field, the values each of its reads takes along the longitudes, the expected values, and the
  // units it should leave ("as read" being the fake's units).
  struct Case {
    const char* field;
    std::vector<std::pair<const char*, std::vector<double>>> reads;  // value at i = 1, 2, ...
    std::vector<double> want;
    const char* units;
  };
  // SLT adds 0.0065 per unit of TOPOG (10 at 1000 gives 16.5). TSOC holds TS at no less than -2.
  // ICEH gives -0.5 where ICEF is below 0.1 and keeps the thickness from 0.1 up. WETA1 is wet + (1
  // - wet) * ice, so 0.5 and 0.25 give 0.625.
  const std::vector<Case> cases = {
      {"SLT", {{"T", {10.0, -3.0}}, {"TOPOG", {1000.0, 0.0}}}, {16.5, -3.0}, "@S@o@N@C"},
      {"TSOC", {{"TS", {-5.0, -1.5, -2.0, 20.0}}}, {-2.0, -1.5, -2.0, 20.0}, "as read"},
      {"LAIB", {{"LAIT", {0.5, 3.0, 2.0, 0.0}}}, {1.0, 3.0, 2.0, 0.0}, "as read"},
      {"FVEGB", {{"LAIT", {0.5, 4.0, 2.0, 1.28}}}, {0.5, 1.0, 1.0, 0.8}, "as read"},
      {"ICEH", {{"ICEH", {3.0, 3.0, 2.5, 1.0}}, {"ICEF", {0.05, 0.1, 0.9, 0.0999}}}, {-0.5, 3.0, 2.5, -0.5}, "m"},
      {"DTOPOG", {{"TOPOG", {500.0, 0.0}}, {"TOPOGUN", {200.0, 40.0}}}, {300.0, -40.0}, "as read"},
      {"WETA1", {{"WET1", {0.5, 1.0, 0.0}}, {"WICE1", {0.25, 0.0, 0.5}}}, {0.625, 1.0, 0.5}, "as read"},
  };
  for (const auto& c : cases) {
    FakeFetch f;
    std::vector<std::string> names;
    for (const auto& [name, values] : c.reads) {
      // Longitudes past the list repeat it cyclically, so every row gets the same pattern.
      f.set(name, [values](int i, int) { return values[static_cast<std::size_t>((i - 1) % values.size())]; },
            "as read");
      names.push_back(name);
    }
    // A fresh fetch and catalogue for each case keep one field's reads and values out of the next
    // case.
    FieldCatalogue cat_f{cat, f, summary};
    cunits = "untouched";
    // The read asks for period 2, run 3 and level 1; only row 7 is checked, within 1e-15.
    test::read_into(cat_f, {Name8(c.field), 2, 3, 1}, out->data(), imap, cunits, nlon, nlat, source);
    EXPECT_EQ(f.names(), names) << c.field;
    for (std::size_t n = 0; n < c.want.size(); ++n) {
      EXPECT_NEAR(at(static_cast<int>(n) + 1, 7), c.want[n], 1e-15) << c.field << " case " << n;
    }
    EXPECT_EQ(cunits, c.units) << c.field;
  }
}

TEST_F(SurfaceTest, TwelveMonthExtremesIgnoreTheCallersPeriod) {
  // Every month below freezing; month 7 the warmest (-18), month 1 the coldest (-40).
  auto monthly = [](int month) { return month == 1 ? -40.0 : -30.0 + (month == 7 ? 12.0 : month * 0.5); };
  for (int m = 1; m <= 12; ++m) fetch.set("TS2", monthly(m), "@S@o@N@C", FakeFetch::kAny, m);
  // Period 0 is requested, but all 12 months are read for run 5.
  readfiel("TS2MAX", 0, 5);
  expect_field([](int, int) { return -18.0; });
  ASSERT_EQ(fetch.calls.size(), 12u);
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(fetch.calls[static_cast<std::size_t>(m - 1)].iper, m);
    EXPECT_EQ(fetch.calls[static_cast<std::size_t>(m - 1)].irun, 5);
  }
  EXPECT_EQ(cunits, "@S@o@N@C");
  // A different period (3) still reads the whole year, so the minimum is -40.
  readfiel("TS2MIN", 3, 5);
  expect_field([](int, int) { return -40.0; });
}

TEST_F(SurfaceTest, TpglacNeedsACoolSummerAndMorePrecipitationThanFour) {
  // Warmest month (July) and the annual precipitation per longitude.
  const std::vector<double> warm = {12.9, 13.0, 10.0, 10.0, 14.0, -5.0};
  const std::vector<double> wet = {4.1, 9.0, 4.0, 4.0001, 9.0, 5.0};
  // 1 only where the warmest month is below 13 and the precipitation is above 4. For example, 12.9
  // with 4.1 gives 1, 13.0 fails, 4.0 fails and 4.0001 passes.
  const std::vector<double> want = {1.0, 0.0, 0.0, 1.0, 0.0, 1.0};
  for (int m = 1; m <= 12; ++m) {
    // Every month other than July is at least 21 below July, so July is always the warmest.
    fetch.set("TS2", [&warm, m](int i, int) { return warm[static_cast<std::size_t>((i - 1) % 6)] - (m == 7 ? 0.0 : 20.0 + m); },
              "@S@o@N@C", FakeFetch::kAny, m);
  }
  fetch.set("PRECIP", [&wet](int i, int) { return wet[static_cast<std::size_t>((i - 1) % 6)]; }, "mm/day",
            FakeFetch::kAny, 0);
  readfiel("TPGLAC", 4, 2);
  expect_field([&want](int i, int) { return want[static_cast<std::size_t>((i - 1) % 6)]; });
  // Precipitation is read last, with period 0, and the missing count of 0 shows that no read
  // failed.
  EXPECT_EQ(fetch.calls.back().name, "PRECIP");
  EXPECT_EQ(fetch.calls.back().iper, 0);
  EXPECT_EQ(fetch.missing, 0);
  EXPECT_EQ(cunits, " ");
}

TEST_F(SurfaceTest, ChangeFieldsSubtractTheRunTenSlotsLower) {
  const std::map<std::string, std::string> fields = {
      {"DTS2", "TS2"}, {"DTS", "TS"}, {"DTSO", "TS"}, {"DPRECIP", "PRECIP"}, {"DSOLIN", "SOLIN"}};
  for (const auto& [field, hname] : fields) {
    FakeFetch f;
    // The same name holds one grid at run 17 and another at run 7, so the difference shows which
    // run was taken away from which.
    f.set(hname, [](int i, int j) { return i + 0.5 * j; }, "units of " + hname, 17);
    f.set(hname, [](int i, int) { return 2.0 * i; }, "units of " + hname, 7);
    FieldCatalogue cat_f{cat, f, summary};
    test::read_into(cat_f, {Name8(field), 6, 17, 2}, out->data(), imap, cunits, nlon, nlat, source);
    // The field is run 17's value minus run 7's; the second read keeps the caller's period 6 and
    // level 2.
    expect_field([](int i, int j) { return (i + 0.5 * j) - 2.0 * i; });
    ASSERT_EQ(f.calls.size(), 2u) << field;
    EXPECT_EQ(f.calls[0].irun, 17);
    EXPECT_EQ(f.calls[1].irun, 7);
    EXPECT_EQ(f.calls[1].iper, 6);
    EXPECT_EQ(f.calls[1].lev, 2);
    EXPECT_EQ(cunits, "units of " + hname);
  }
}

TEST_F(SurfaceTest, ChangeFieldsBelowTheFirstCatalogueSlotAreFatal) {
  // ATRANS is checked alongside the change fields and must fail in the same way, with the same
  // message.
  for (const char* field : {"DTS2", "DTS", "DTSO", "DPRECIP", "DSOLIN", "ATRANS"}) {
    fetch.calls.clear();
    try {
      readfiel(field, 0, 10);
      ADD_FAILURE() << field << ": no error";
    } catch (const Fatal& e) {
      ASSERT_EQ(e.lines.size(), 1u);
      EXPECT_EQ(e.lines[0], std::string(" *** Fatal Error. Field ") + field +
                                " of run 10 reads run 10 - 10 = 0, below the first catalogue slot");
    }
    // The error is raised before any history read.
    EXPECT_TRUE(fetch.calls.empty()) << field;
  }
}

TEST_F(SurfaceTest, TsoIsTheSurfaceTemperatureOfTheRunItself) {
  // A change field first leaves TS of slot 1 in the operands; TSO must not use it.
  fetch.set("TS", 4.0, "@S@o@N@C", 1);
  fetch.set("TS", [](int i, int j) { return i - j * 0.25; }, "@S@o@N@C", 11);
  readfiel("DTS", 0, 11);
  // DTS has just read TS for runs 11 and 1; TSO must read run 11 again, not reuse run 1.
  readfiel("TSO", 0, 11);
  expect_field([](int i, int j) { return i - j * 0.25; });
  EXPECT_EQ(fetch.calls.back().irun, 11);
  EXPECT_EQ(cunits, "@S@o@N@C");
}

TEST_F(SurfaceTest, SoilWetnessWeightsTheLayers) {
  // Layer k: wetness k/10, soil ice 0.5 in layer 2 only.
  for (int k = 1; k <= 6; ++k) {
    fetch.set("WET" + std::to_string(k), k / 10.0, "frac");
    fetch.set("WICE" + std::to_string(k), k == 2 ? 0.5 : 0.0, "frac");
  }
  // Each layer's combined value is wet + (1 - wet) * ice; layer 2 gives 0.2 + 0.8 * 0.5 = 0.6.
  // Entry 0 is unused.
  const double w[7] = {0, 0.1, 0.5 + 0.5 * 0.2, 0.3, 0.4, 0.5, 0.6};
  readfiel("WETA3", 0, 1);
  EXPECT_EQ(fetch.names(), (std::vector<std::string>{"WET1", "WICE1", "WET2", "WICE2", "WET3", "WICE3"}));
  // WETA3 weights layers 1 to 3 by 0.05, 0.1 and 0.15 and divides by their total, 0.3.
  EXPECT_NEAR(at(9, 9), (0.1 * 0.05 + w[2] * 0.1 + 0.3 * 0.15) / 0.3, 1e-15);
  fetch.calls.clear();
  readfiel("WETALL", 0, 1);
  ASSERT_EQ(fetch.calls.size(), 12u);
  EXPECT_EQ(fetch.calls[10].name, "WET6");
  EXPECT_EQ(fetch.calls[11].name, "WICE6");
  // WETALL adds layers 4 to 6 at 0.2 each, for a total weight of 0.95, and reads WETk then WICEk
  // for each layer.
  EXPECT_NEAR(at(9, 9), (0.1 * 0.05 + w[2] * 0.1 + (0.3 + 0.4 + 0.5 + 0.6) * 0.2) / 0.95, 1e-15);
  // Saturated soil everywhere reads 1 (up to the rounding of the weights).
  for (int k = 1; k <= 6; ++k) fetch.set("WET" + std::to_string(k), 1.0, "frac");
  readfiel("WETA3", 0, 1);
  // A wetness of 1 makes every layer 1 whatever the ice, so the weighted mean is 1 up to rounding.
  EXPECT_DOUBLE_EQ(at(1, 1), 1.0);
  readfiel("WETALL", 0, 1);
  EXPECT_DOUBLE_EQ(at(1, 1), 1.0);
}

// A fetch that gives each slot's history its own title, as opening a file does.
class TitledFetch : public FakeFetch {
 public:
  // The values come from the base fake; the title comes from the map, and a run without an entry
  // gets an empty title.
  FieldValue readfiel2(const FieldRead& r) override {
    FieldValue v = FakeFetch::readfiel2(r);
    auto t = titles.find(r.run);
    v.source.title = t == titles.end() ? std::string() : t->second;
    return v;
  }
  std::map<int, std::string> titles;
};

class ComparisonTest : public CatalogueTest {
 protected:
  // The observed T_CRUCD is set only for run 46 at level 1; ICEF is 0.05 at i = 1, 0.04 at i = 2,
  // and then alternates between 0 and 0.5.
  ComparisonTest() {
    titled.set("TS2", 10.0, "@S@o@N@C");
    titled.set("TS", [](int i, int) { return 20.0 + i; }, "@S@o@N@C");
    titled.set("ICEF", [](int i, int) { return i == 1 ? 0.05 : (i == 2 ? 0.04 : 0.5 * (i % 2)); }, " ");
    titled.set("T_CRUCD", 7.5, "@S@o@N@C", 46, FakeFetch::kAny, 1);
  }
  // Every comparison read asks for period 8 and level 4, and for run 3 unless another run is
  // given.
  void read(const char* field, int run = 3) {
    test::read_into(fc_titled, {Name8(field), 8, run, 4}, out->data(), imap, cunits, nlon, nlat, source);
  }
  TitledFetch titled;
  FieldCatalogue fc_titled{cat, titled, summary};
};

TEST_F(ComparisonTest, TdifobsSubtractsTheObservedClimatologyAndJoinsTheTitles) {
  titled.titles[3] = "PRES012 control run";
  titled.titles[46] = "CRU observed surface temperature";
  read("TDIFOBS");
  // TS2 of run 3 (10) minus the observed 7.5 gives 2.5; the observed read keeps period 8 but uses
  // level 1.
  expect_field([](int, int) { return 2.5; });
  ASSERT_EQ(titled.calls.size(), 2u);
  EXPECT_EQ(titled.calls[1].irun, 46);
  EXPECT_EQ(titled.calls[1].iper, 8);
  EXPECT_EQ(titled.calls[1].lev, 1);
  EXPECT_EQ(source.title, "PRES012 control run minus CRU observed surface temperature");
}

TEST_F(ComparisonTest, TitlesBlankOrLongAreCutTo80Characters) {
  read("TDIFOBS");
  // With no titles, the joined title is " minus " padded with blanks to 80 characters.
  EXPECT_EQ(std::string(source.title.view()), " minus " + std::string(73, ' '));
  titled.titles[3] = std::string(70, 'R') + "   ";
  titled.titles[46] = "OBSERVED";
  read("TDIFOBS");
  // Trailing blanks of the first title are dropped before " minus ", and the result is cut to 80
  // characters, leaving "OBS".
  EXPECT_EQ(std::string(source.title.view()), std::string(70, 'R') + " minus OBS");
}

TEST_F(ComparisonTest, TocndifComparesOnlyWhereTheSeaIsOpen) {
  titled.titles[3] = "run";
  titled.titles[46] = "obs";
  read("TOCNDIF");
  EXPECT_EQ(titled.names(), (std::vector<std::string>{"ICEF", "TS", "T_CRUCD"}));
  // The comparison is made only where ICEF is below 0.05; 0.05 itself and 0.5 give 0.
  EXPECT_EQ(at(1, 5), 0.0);               // ICEF = 0.05
  EXPECT_EQ(at(2, 5), 22.0 - 7.5);        // ICEF = 0.04
  EXPECT_EQ(at(3, 5), 0.0);               // ICEF = 0.5
  EXPECT_EQ(at(4, 5), 24.0 - 7.5);        // ICEF = 0
  EXPECT_EQ(source.title, "run minus obs");
  EXPECT_EQ(cunits, "@S@o@N@C");
}

class CurlTest : public CatalogueTest {
 protected:
  // Southern and northern edges of row j, in radians, on 48 rows starting at minus a half turn of
  // pi.
  static double south(int j) { return -1.570796326794895 + ((j - 1) * kPi) / 48; }
  static double north(int j) { return -1.570796326794895 + (j * kPi) / 48; }
  static double den(int j) {
    // The row's area factor: the sum of the edge cosines times the fixed constant, times the row
    // height (pi/48) and the longitude step (2pi/96).
    return ((std::cos(north(j)) + std::cos(south(j))) * 3185610.0) * (kPi / 48) * (6.28318530717958 / 96);
  }
};

TEST_F(CurlTest, UniformStressHasNoZonalTermAndOnlyTheMetricTerm) {
  fetch.set("TAUX", 0.0, "N/m2");
  fetch.set("TAUY", 1.5, "N/m2");
  readfiel("CURLTAU", 0, 1);
  expect_field([](int, int) { return 0.0; });
  EXPECT_EQ(cunits, "1e9 d/c3");
  EXPECT_EQ(fetch.names(), (std::vector<std::string>{"TAUX", "TAUY"}));

  // Uniform eastward stress: n = (cs - cn) * 2 * 0.5 * dlambda.
  fetch.set("TAUX", 1.0, "N/m2");
  readfiel("CURLTAU", 0, 1);
  for (int j : {1, 12, 24, 25, 40, 47}) {
    const double n = (std::cos(south(j)) - std::cos(north(j))) * (6.28318530717958 / 96);
    // A relative tolerance of 1e-9, with a tiny absolute floor for values near zero.
    EXPECT_NEAR(at(5, j), n / den(j) * 1e8, 1e-9 * std::fabs(n / den(j) * 1e8) + 1e-20) << j;
  }
  // South of the equator the southern edge has the smaller cosine, so the metric term is negative.
  EXPECT_LT(at(5, 12), 0.0);  // south of the equator a row's southern edge is the shorter
  // The last row is copied from the row before it.
  for (int i = 1; i <= kStdLon; ++i) EXPECT_EQ(at(i, 48), at(i, 47));
}

TEST_F(CurlTest, ZonalTermWrapsAroundTheLongitudesAndTheLastRowRepeats) {
  fetch.set("TAUX", 0.0, "N/m2");
  fetch.set("TAUY", [](int i, int j) { return i * (1.0 + 0.1 * j); }, "N/m2");
  readfiel("CURLTAU", 0, 1);
  const double dphi = kPi / 48;
  for (int j : {2, 30, 47}) {
    const double s = 1.0 + 0.1 * j;
    // i = 1: east neighbour 2, west neighbour 96; i = 96: east neighbour 1.
    const double e1 = (((2 * s + s) - (s + 96 * s)) * 0.5) * dphi;
    const double e50 = (((51 * s + 50 * s) - (50 * s + 49 * s)) * 0.5) * dphi;
    const double e96 = (((1 * s + 96 * s) - (96 * s + 95 * s)) * 0.5) * dphi;
    // The zonal term is scaled by 0.1 * 1e9, while the metric term above was scaled by 1e8.
    EXPECT_DOUBLE_EQ(at(1, j), ((e1 / den(j)) * 0.1) * 1e9) << j;
    EXPECT_DOUBLE_EQ(at(50, j), ((e50 / den(j)) * 0.1) * 1e9) << j;
    EXPECT_DOUBLE_EQ(at(96, j), ((e96 / den(j)) * 0.1) * 1e9) << j;
  }
  // Row 48 is row 47's copy, not its own (which would use s = 5.8).
  for (int i = 1; i <= kStdLon; ++i) EXPECT_EQ(at(i, 48), at(i, 47)) << i;
  // The rows differ from one another, so row 48 equalling row 47 shows a copy rather than a
  // constant field.
  EXPECT_NE(at(50, 48), at(50, 46));
}

}  // namespace
}  // namespace vantor::testing
