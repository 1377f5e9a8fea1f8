// Tests of the radiation, surface energy and water-budget fields.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "support/read_value.h"

namespace vantor::testing {
namespace {

// Every history variable of the family, with a value that varies over the
// grid and a units text of its own ("u_" and the name) so that "as read"
// shows which read came last.
const char* const kVariables[] = {
    "SABTP", "SABAT", "TSOLRDCS", "MSWD",   "FIRTP", "CLRLT",  "MLWD",   "MLWCSD", "CLRST",
    "MSWCSD", "FRSAV", "FRSAN",   "FRSAVC", "FRSANC", "FRSIV", "FRSIN",  "FRSIVC", "FRSINC",
    "PRECL",  "PRECC", "AVAP",    "HFLR",   "QFLR",  "TRANSP", "PRECIP", "U",      "V",
    "SURWIND", "RUNOFF", "DRAIN", "SNOWF",  "SNOWH", "FRSA",   "FRLA"};

// Folds the name's letters into h (each step h * 0.7 plus the letter's place after 'A') and keeps
// 3 plus h mod 97, so different names get different offsets; the i and j terms make every variable
// vary over the grid.
double value(const std::string& name, int i, int j) {
  double h = 0.0;
  for (char c : name) h = h * 0.7 + (c - 'A' + 1);  // distinct per name
  return 3.0 + std::fmod(h, 97.0) + 1.37 * i - 0.61 * j;
}

using Point = std::function<double(const std::string&)>;

// One derived field: the history names it must read, in order, the units it must leave, and its
// expected value at a point as a formula over those names.
struct FormulaCase {
  const char* field;
  std::vector<std::string> reads;  // history names, in read order
  const char* units;               // nullptr: as read (units of the last read)
  // Receives a Point that returns a named variable's value at one grid point.
  std::function<double(const Point&)> want;
};

class RadiationWaterTest : public CatalogueTest {
 protected:
  // Registers every name in kVariables with its grid function and the units "u_" plus the name, so
  // a units check can tell which read came last.
  void SetUp() override {
    for (const char* n : kVariables) {
      const std::string name = n;
      fetch.set(name, [name](int i, int j) { return value(name, i, j); }, "u_" + name);
    }
  }
  // Binds i and j into a Point that looks names up through value(), so the formula is only right
  // for fields whose reads still hold the SetUp values.
  void expect_formula(const std::function<double(const Point&)>& want) {
    expect_field([&](int i, int j) {
      return want([i, j](const std::string& n) { return value(n, i, j); });
    });
  }
};

TEST_F(RadiationWaterTest, FormulasReadsAndUnits) {
  // The units text is used verbatim, markup included, for every flux-difference field below.
  const char* wm2 = "W/m@S@2@N@";
  const FormulaCase cases[] = {
      {"SABTPM", {"SABTP", "SABAT"}, wm2, [](const Point& v) { return v("SABTP") + v("SABAT"); }},
      {"SABTPE", {"TSOLRDCS", "MSWD"}, wm2,
       [](const Point& v) { return v("TSOLRDCS") - v("MSWD"); }},
      {"CRF_IRM", {"FIRTP", "CLRLT"}, wm2, [](const Point& v) { return v("CLRLT") - v("FIRTP"); }},
      {"CRF_IRE", {"MLWD", "MLWCSD"}, wm2, [](const Point& v) { return v("MLWCSD") - v("MLWD"); }},
      {"CRF_SWM", {"SABTP", "SABAT", "CLRST"}, wm2,
       [](const Point& v) { return v("CLRST") - (v("SABTP") + v("SABAT")); }},
      {"CRF_SWE", {"MSWD", "MSWCSD"}, wm2, [](const Point& v) { return v("MSWD") - v("MSWCSD"); }},
      {"CRF_SWS", {"FRSAV", "FRSAN", "FRSAVC", "FRSANC"}, wm2,
       [](const Point& v) { return ((v("FRSAVC") + v("FRSANC")) - v("FRSAV")) - v("FRSAN"); }},
      {"SURRAD", {"FRSIV", "FRSIN"}, nullptr,
       [](const Point& v) { return v("FRSIV") + v("FRSIN"); }},
      {"FRSATOT", {"FRSAV", "FRSAN"}, nullptr,
       [](const Point& v) { return v("FRSAV") + v("FRSAN"); }},
      {"PRECIP", {"PRECL", "PRECC"}, nullptr,
       [](const Point& v) { return v("PRECL") + v("PRECC"); }},
      {"AVAP", {"AVAP"}, nullptr, [](const Point& v) { return v("AVAP"); }},
      {"BOWEN", {"HFLR", "QFLR"}, " ", [](const Point& v) { return v("HFLR") / v("QFLR"); }},
      {"TRAVAP", {"TRANSP", "AVAP"}, " ", [](const Point& v) { return v("TRANSP") / v("AVAP"); }},
      {"WRAT", {"U", "V", "SURWIND"}, " ",
       [](const Point& v) { return v("SURWIND") / std::sqrt(v("U") * v("U") + v("V") * v("V")); }},
      {"RUNOFT", {"RUNOFF", "DRAIN"}, nullptr,
       [](const Point& v) { return v("RUNOFF") + v("DRAIN"); }},
      {"DRARAT", {"DRAIN", "RUNOFF"}, " ",
       [](const Point& v) { return v("DRAIN") / (v("RUNOFF") + v("DRAIN")); }},
      {"SNOWT", {"SNOWF", "SNOWH"}, "m", [](const Point& v) { return v("SNOWF") * v("SNOWH"); }},
      {"PME", {"PRECIP", "AVAP"}, "mm/day", [](const Point& v) { return v("PRECIP") - v("AVAP"); }},
      {"PMEMR", {"PRECIP", "AVAP", "RUNOFF", "DRAIN"}, "cm/yr",
       [](const Point& v) {
         return (((v("PRECIP") - v("AVAP")) - v("RUNOFF")) - v("DRAIN")) * 0.1 * 365.0;
       }},
      {"SURFLX", {"FRSA", "FRLA", "HFLR", "QFLR"}, wm2,
       [](const Point& v) { return ((v("FRSA") - v("FRLA")) - v("HFLR")) - v("QFLR"); }},
  };
  // Every field is read with the same period 3, run 4 and level 2, so each call can be checked
  // against those arguments.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Clearing the log makes names() list only this field's reads and not those of the cases
    // before it.
    fetch.calls.clear();
    // A field that left cunits untouched would keep "before" and fail the units check.
    cunits = "before";
    readfiel(c.field, 3, 4, 2);
    // The reads must match in both names and order, so swapping two reads in a formula fails here
    // even when the value is unchanged.
    EXPECT_EQ(fetch.names(), c.reads);
    for (const auto& call : fetch.calls) {
      EXPECT_EQ(call.iper, 3);
      EXPECT_EQ(call.irun, 4);
      EXPECT_EQ(call.lev, 2);
    }
    // A null units entry means the field keeps the units of its last read. For example, SURRAD
    // reads FRSIV and then FRSIN, so it expects "u_FRSIN".
    const std::string units = c.units ? c.units : "u_" + c.reads.back();
    EXPECT_EQ(cunits, units);
    // The value is checked over the whole grid with the SetUp values; PME and PMEMR find PRECIP
    // and AVAP here, so no fallback runs.
    expect_formula(c.want);
  }
}

// Absorbed a, incident s at one point -> albedo.
struct AlbedoCase {
  double a;
  double s;
  double albedo;
};

TEST_F(RadiationWaterTest, VisibleAlbedoIsZeroInDimLight) {
  // The cases show albedo = 1 - a / s once s reaches 1, and 0 below that. For example, 150 of 200
  // gives 0.25, 0.5 of 1.0 still gives 0.5, and 0.3 of 0.5, 999 of 0.999 and 0 of 0 all give 0.
  const AlbedoCase cases[] = {
      {150.0, 200.0, 0.25}, {0.3, 0.5, 0.0},   {999.0, 0.999, 0.0}, {0.5, 1.0, 0.5},
      {0.0, 0.0, 0.0},      {80.0, 80.0, 0.0}, {-5.0, 0.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " of " + std::to_string(c.s));
    // Constant values replace the SetUp grid functions, so every point must give the case's
    // albedo.
    fetch.set("FRSAV", c.a, "W/m@S@2@N@");
    fetch.set("FRSIV", c.s, "W/m@S@2@N@");
    fetch.calls.clear();
    readfiel("ALBSFCV", 0, 1);
    EXPECT_EQ(fetch.names(), (std::vector<std::string>{"FRSAV", "FRSIV"}));
    expect_field([&](int, int) { return c.albedo; });
    // The albedo has its own blank units, not the units of its reads.
    EXPECT_EQ(cunits, " ");
  }
}

TEST_F(RadiationWaterTest, NearInfraredAndTotalAlbedo) {
  fetch.set("FRSAN", 60.0);
  fetch.set("FRSIN", 80.0);
  // At i = 1 the visible light is dim (0.3). ALBSFCN ignores it, but ALBSFC must use the sums of
  // both bands, not the visible rule on its own.
  fetch.set("FRSAV", [](int i, int) { return i == 1 ? 0.2 : 90.0; });
  fetch.set("FRSIV", [](int i, int) { return i == 1 ? 0.3 : 120.0; });
  readfiel("ALBSFCN", 0, 1);
  // 1 - 60 / 80 = 0.25 at every point, whatever the visible values are.
  expect_field([](int, int) { return 0.25; });
  EXPECT_EQ(cunits, " ");
  fetch.calls.clear();
  readfiel("ALBSFC", 0, 1);
  // The total albedo reads both absorbed bands before either incident band.
  EXPECT_EQ(fetch.names(), (std::vector<std::string>{"FRSAV", "FRSAN", "FRSIV", "FRSIN"}));
  // Sums: (0.2 + 60) / (0.3 + 80) and 150 / 200.
  expect_field([](int i, int) { return i == 1 ? 1.0 - (0.2 + 60.0) / (0.3 + 80.0) : 0.25; });
}

// Clear-sky absorbed and incident values, visible and near infrared, and the expected index.
struct NdviCase {
  double avc, ivc, anc, inc;
  double want;
};

TEST_F(RadiationWaterTest, VegetationIndex) {
  // Reflectance is 1 - absorbed / incident, and NDVI is (rn - rv) / (rn + rv). Incident values of
  // 0 and 0.05 are held at 0.1. For example, in the second case rv = 1 - 90/100 = 0.1 and rn = 1 -
  // 50/100 = 0.5.
  const NdviCase cases[] = {
      {0.0, 0.0, 0.0, 0.0, 0.0},                // night: both reflectances 1
      {90.0, 100.0, 50.0, 100.0, (0.5 - 0.1) / (0.5 + 0.1)},
      {0.0, 0.05, 0.02, 0.0, (0.8 - 1.0) / (0.8 + 1.0)},  // denominators held at 0.1
  };
  for (const auto& c : cases) {
    fetch.set("FRSAVC", c.avc);
    fetch.set("FRSIVC", c.ivc);
    fetch.set("FRSANC", c.anc);
    // Only the last read gets these units, yet the field must still leave its own blank units.
    fetch.set("FRSINC", c.inc, "W/m@S@2@N@");
    fetch.calls.clear();
    readfiel("NDVI", 0, 1);
    EXPECT_EQ(fetch.names(), (std::vector<std::string>{"FRSAVC", "FRSIVC", "FRSANC", "FRSINC"}));
    expect_field([&](int, int) { return c.want; });
    EXPECT_EQ(cunits, " ");
  }
}

TEST_F(RadiationWaterTest, VegetationIndexDividesWithoutGuard) {
  // rv = 1 - 0.2/0.1 = -1 and rn = 1 - 0/0.1 = 1: the final ratio is 2/0.
  fetch.set("FRSIVC", 0.0);
  fetch.set("FRSANC", 0.0);
  fetch.set("FRSINC", 0.0);
  // FRSAVC 0.2 over the held 0.1 makes rv = -1, so rn + rv is exactly 0.
  fetch.set("FRSAVC", 0.2);
  readfiel("NDVI", 0, 1);
  // No guard stops the division by zero, so the point is infinite rather than clamped.
  EXPECT_TRUE(std::isinf(at(1, 1)));
}

struct RatioCase {
  const char* field;
  const char* num;
  const char* den;
  double n;
  double d;
  double want;
};

TEST_F(RadiationWaterTest, RatiosAreZeroBelowTheirThreshold) {
  // BOWEN gives 0 while |QFLR| is at most 0.0001 (0.0001 itself gives 0) and is computed from
  // 0.0002 up, whatever the sign. TRAVAP's cut lies between magnitudes 1e-10 and 2e-10, so -2e-10
  // gives 1 / -2e-10 = -5e9.
  const RatioCase cases[] = {
      {"BOWEN", "HFLR", "QFLR", 10.0, 0.00005, 0.0},
      {"BOWEN", "HFLR", "QFLR", 10.0, -0.00005, 0.0},
      {"BOWEN", "HFLR", "QFLR", 10.0, 0.0001, 0.0},
      {"BOWEN", "HFLR", "QFLR", 10.0, -20.0, -0.5},
      {"BOWEN", "HFLR", "QFLR", 1.0, 0.0002, 5000.0},
      {"TRAVAP", "TRANSP", "AVAP", 1.0, 1e-10, 0.0},
      {"TRAVAP", "TRANSP", "AVAP", 1.0, -2e-10, -5e9},
      {"TRAVAP", "TRANSP", "AVAP", 1.5, 2.0, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.d));
    // Only the numerator and denominator change; the other variables keep their SetUp values.
    fetch.set(c.num, c.n);
    fetch.set(c.den, c.d);
    readfiel(c.field, 0, 1);
    expect_field([&](int, int) { return c.want; });
  }
}

TEST_F(RadiationWaterTest, DrainageShareOfTotalRunoff) {
  struct {
    double drain, runoff, want;
  } cases[] = {{1.0, 3.0, 0.25}, {5e-11, 0.0, 0.0}, {1.0, -1.0, 0.0}, {2e-10, 0.0, 1.0}};
  for (const auto& c : cases) {
    fetch.set("DRAIN", c.drain);
    fetch.set("RUNOFF", c.runoff);
    readfiel("DRARAT", 0, 1);
    expect_field([&](int, int) { return c.want; });
  }
}

TEST_F(RadiationWaterTest, WindRatioAtCalmIsNotFinite) {
  fetch.set("U", [](int i, int) { return i == 1 ? 0.0 : 3.0; });
  fetch.set("V", [](int i, int) { return i == 1 ? 0.0 : 4.0; });
  // SURWIND is zero only at i = 2, so the calm point i = 1 divides 2 by 0, while i = 3 gives 2 /
  // sqrt(9 + 16) = 0.4.
  fetch.set("SURWIND", [](int i, int) { return i == 2 ? 0.0 : 2.0; });
  readfiel("WRAT", 0, 1);
  EXPECT_TRUE(std::isinf(at(1, 1)));
  EXPECT_EQ(at(3, 1), 0.4);
  fetch.set("SURWIND", 0.0);
  readfiel("WRAT", 0, 1);
  // With SURWIND zero everywhere, the calm point is 0 / 0, which is NaN, while elsewhere the ratio
  // is exactly 0.
  EXPECT_TRUE(std::isnan(at(1, 1)));
  EXPECT_EQ(at(3, 1), 0.0);
}

TEST_F(RadiationWaterTest, WaterBalanceInCentimetresPerYear) {
  fetch.set("PRECIP", 3.0, "mm/day");
  fetch.set("AVAP", 2.0, "mm/day");
  fetch.set("RUNOFF", 0.5, "mm/day");
  fetch.set("DRAIN", 0.25, "mm/day");
  readfiel("PMEMR", 0, 1);
  // (3 - 2 - 0.5 - 0.25) = 0.25 mm/day, and 0.25 * 0.1 * 365 = 9.125 cm/yr.
  EXPECT_DOUBLE_EQ(at(1, 1), 9.125);
  EXPECT_EQ(cunits, "cm/yr");
}

TEST_F(RadiationWaterTest, PrecipitationOnlyWhereTheMaskIsTwo) {
  // Value-initialised, so mask entries not set below are 0.
  LandMask mask{};
  mask[0] = 2;
  mask[1] = 1;
  mask[2] = 0;
  mask[3] = 2;
  // Entry k of the mask pairs with longitude i = k + 1 in the checks below.
  fetch.set_mask(mask);
  fetch.set("PRECIP", [](int i, int) { return i == 4 ? -1.0 : 2.0; }, "mm/day");
  readfiel("PRECIPI", 0, 1);
  // Code 2 with 2 mm/day gives 2 * 0.1 * 365 = 73. Codes 1 and 0, including the zeroed fifth
  // entry, give 999.
  EXPECT_EQ(at(1, 1), 73.0);
  EXPECT_EQ(at(2, 1), 999.0);
  EXPECT_EQ(at(3, 1), 999.0);
  // A negative rate under code 2 is converted, not masked.
  EXPECT_EQ(at(4, 1), (-1.0 * 0.1) * 365.0);
  EXPECT_EQ(at(5, 1), 999.0);
  EXPECT_EQ(cunits, "cm/yr");
}

TEST_F(RadiationWaterTest, ThreeSlotPrecipitationAveragesDownward) {
  for (int s = 1; s <= 3; ++s) {
    // Slot s gets its own value offset and the units "mm/day" plus s, so the units check shows
    // which slot was read last.
    fetch.set("PRECIP", [s](int i, int) { return s * 0.7 + i; }, "mm/day" + std::to_string(s), s);
  }
  // The calls must come for runs 3, 2 and 1, in that order, all with period 2 and level 4.
  readfiel("PRECIP3", 2, 3, 4);
  ASSERT_EQ(fetch.calls.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fetch.calls[k].irun, 3 - k);
    EXPECT_EQ(fetch.calls[k].iper, 2);
    EXPECT_EQ(fetch.calls[k].lev, 4);
  }
  expect_field([](int i, int) {
    double sum = 0.0;
    // Each term is divided by 3 and then added, starting from slot 3, in the same order in which
    // the runs are read.
    for (int s = 3; s >= 1; --s) sum = (s * 0.7 + i) / 3.0 + sum;
    return sum;
  });
  // The units come from the last read, which is run 1.
  EXPECT_EQ(cunits, "mm/day1");
}

TEST_F(RadiationWaterTest, RelativeHumidityNear850mb) {
  fetch.set("RHUMID", 40.0, "percent", FakeFetch::kAny, FakeFetch::kAny, 14);
  fetch.set("RHUMID", 80.0, "%", FakeFetch::kAny, FakeFetch::kAny, 15);
  // The requested level 3 is ignored: levels 14 and 15 are read, in that order.
  readfiel("RH850", 0, 1, 3);
  ASSERT_EQ(fetch.calls.size(), 2u);
  EXPECT_EQ(fetch.calls[0].lev, 14);
  EXPECT_EQ(fetch.calls[1].lev, 15);
  expect_field([](int, int) {
    // The weight on level 15 (about 0.063) is larger than the one on level 14 (about 0.016); the
    // field match expects the weights to these digits, while the EXPECT_NEAR check uses the short
    // decimals within 1e-12.
    return (0.06299999999999994 * 80.0 + 0.016000000000000014 * 40.0) / 0.07899999999999996;
  });
  EXPECT_NEAR(at(1, 1), (0.063 * 80.0 + 0.016 * 40.0) / 0.079, 1e-12);
  // The last read was level 15, so its "%" units stay.
  EXPECT_EQ(cunits, "%");
}

TEST_F(RadiationWaterTest, ColumnSumsWeightEachLevelByItsThickness) {
  // The 19 sigma edges bound 18 levels; level lev has thickness sig[lev] - sig[lev - 1], and the
  // thicknesses add up to 1.
  const double sig[19] = {0.0,   0.008, 0.022, 0.049, 0.083, 0.118, 0.163, 0.219, 0.288, 0.367,
                          0.456, 0.551, 0.649, 0.744, 0.831, 0.903, 0.956, 0.985, 1.0};
  for (int lev = 1; lev <= 18; ++lev) {
    fetch.set("VQ", [lev](int i, int) { return 0.001 * lev + 0.0001 * i; }, "m/s", FakeFetch::kAny,
              FakeFetch::kAny, lev);
    fetch.set("Q", [lev](int, int j) { return 0.002 / lev + 0.00001 * j; }, "kg/kg",
              FakeFetch::kAny, FakeFetch::kAny, lev);
  }
  // The requested level 7 is ignored: all 18 levels are read in order, from 1 upward.
  readfiel("VQTOT", 0, 1, 7);
  ASSERT_EQ(fetch.calls.size(), 18u);
  for (int k = 0; k < 18; ++k) EXPECT_EQ(fetch.calls[k].lev, k + 1);
  expect_field([&](int i, int) {
    double sum = 0.0;
    for (int lev = 1; lev <= 18; ++lev) {
      // Each level's value is multiplied by 1000 and by its thickness, and the running sum is
      // added last.
      sum = ((0.001 * lev + 0.0001 * i) * 1000.0) * (sig[lev] - sig[lev - 1]) + sum;
    }
    return sum;
  });
  EXPECT_EQ(cunits, "m/s g/kg");

  // A single setting without a level makes the column constant; 0.005 * 1000 summed over
  // thicknesses totalling 1 gives 5.
  fetch.set("Q", 0.005, "kg/kg");  // a constant column: thicknesses sum to 1
  readfiel("QTOT", 0, 1, 7);
  EXPECT_NEAR(at(5, 5), 5.0, 1e-12);
  EXPECT_EQ(cunits, "m/s g/kg");
}

TEST_F(RadiationWaterTest, VerticalVelocityMoistureFluxAtLevel15) {
  fetch.set("WQ", [](int i, int) { return 1.5e-6 * i; }, "Pa/s kg/kg", FakeFetch::kAny,
            FakeFetch::kAny, 15);
  // Only level 15 is read, whatever level is requested, and the value is scaled by 100000.
  readfiel("WQ866", 0, 1, 2);
  ASSERT_EQ(fetch.calls.size(), 1u);
  EXPECT_EQ(fetch.calls[0].lev, 15);
  expect_field([](int i, int) { return (1.5e-6 * i) * 100000.0; });
  EXPECT_EQ(cunits, "mb/s g/k");
  // The units stop at 8 characters and the buffer holds a blank in the ninth place, so the
  // equality check above ignores trailing blanks.
  EXPECT_EQ(cunits.view().substr(0, 9), "mb/s g/k ");
}

// Evaporation fallbacks: they run for a run that lacks the variable, never
// because of a flag an earlier read left behind.
TEST_F(RadiationWaterTest, EvaporationFallsBackToLatentHeatWhereTheRunLacksIt) {
  fetch.set("AVAP", 1.0, "mm/day");
  // Run 2 keeps AVAP and run 1 lacks it, so the two reads take different paths.
  fetch.unset("AVAP", 1);
  fetch.set("QFLR", 251.04, "W/m@S@2@N@");
  readfiel("AVAP", 0, 2);
  EXPECT_EQ(fetch.names(), std::vector<std::string>{"AVAP"});
  expect_field([](int, int) { return 1.0; });

  fetch.calls.clear();
  readfiel("AVAP", 0, 1);
  EXPECT_EQ(fetch.names(), (std::vector<std::string>{"AVAP", "QFLR"}));
  // 251.04 / 2510400 = 1e-4 per second, times 86400 gives 8.64 mm/day.
  expect_field([](int, int) { return (251.04 / 2510400.0) * 86400.0; });
  EXPECT_EQ(cunits, "mm/day");
}

TEST_F(RadiationWaterTest, PrecipitationMinusEvaporationFallbacks) {
  fetch.set("PRECIP", 9.0, "mm/day");
  fetch.unset("PRECIP", 1);
  fetch.set("PRECL", 1.25, "mm/day");
  fetch.set("PRECC", 2.5, "mm/day");
  fetch.set("AVAP", 4.0, "mm/day");
  // QFLR is available, but the name checks show it is never read in this test.
  fetch.set("QFLR", 25.104, "W/m@S@2@N@");

  readfiel("PME", 0, 2);
  // Run 2 has PRECIP, so no fallback runs and 9 - 4 = 5.
  EXPECT_EQ(fetch.names(), (std::vector<std::string>{"PRECIP", "AVAP"}));
  expect_field([](int, int) { return 5.0; });

  // The precipitation fallback clears the flag, so evaporation is read plainly.
  fetch.calls.clear();
  readfiel("PME", 0, 1);
  EXPECT_EQ(fetch.names(), (std::vector<std::string>{"PRECIP", "PRECL", "PRECC", "AVAP"}));
  expect_field([](int, int) { return (1.25 + 2.5) - 4.0; });
  EXPECT_EQ(cunits, "mm/day");
}

TEST_F(RadiationWaterTest, EnsembleOfADerivedField) {
  fetch.set("PRECL", 1.0, "mm/day", 1);
  fetch.set("PRECL", 3.0, "mm/day", 2);
  fetch.set("PRECC", 0.5, "mm/day");
  stat = Stat::stdev;
  // Stat::stdev over the members 1.5 and 3.5 gives 1.0, which is the square root of the mean
  // squared distance from 2.5 (dividing by the member count), not the square root of 2.
  readfiel("PRECIP", 0, -2);
  expect_field([](int, int) { return 1.0; });  // members 1.5 and 3.5
}

// Precipitation in m/s on a real history file: converted to mm/day by the
// reader, then to cm/yr where the file's land-sea mask holds code 2.
TEST(RadiationWaterOnHistoryFiles, PrecipitationUnderTheFilesMask) {
  // The temporary directory holds the history files written below.
  vantor::test::TempDir dir;
  RunCatalogue cat;
  // The slot holds the path without an extension; write_history is given the name with ".nc"
  // appended.
  cat.slot(1) = dir.file("run1");
  vantor::test::HistoryDesc h;
  h.times = {15.5, 45.0};
  // Mask codes 1, 2, 3 and 0 repeat along the longitudes; the variable has no units.
  h.vars.push_back({"LMASK", std::nullopt, [](int i, int, int, int) { return double(i % 4); }});
  // PRECL grows with the time index t, so the value read shows which time the period picked.
  h.vars.push_back({"PRECL", "m/s", [](int, int, int, int t) { return t * 1.0e-8; }});
  h.vars.push_back({"PRECC", "m/s", [](int, int, int, int) { return 2.0e-8; }});
  vantor::test::write_history(cat.slot(1).str() + ".nc", h);

  OverlayMap map;
  HistoryReader reader(cat, map);
  TextFile summary;
  FieldCatalogue fc(cat, reader, summary);
  auto out = std::make_unique<Field>();
  LandMask imap{};
  Units30 cunits;
  int nlon = 0, nlat = 0;
  SourceDescription source;

  // This file has no "PRECIP": the named field is the sum of its two parts.
  test::read_into(fc, {Name8("PRECIP"), 2, 1, 1}, out->data(), imap, cunits, nlon, nlat, source);
  EXPECT_EQ(cunits, "mm/day");
  // The expected 4e-8 m/s is PRECL's 2e-8 at t = 2 plus PRECC's 2e-8. Times 86400000 (seconds per
  // day times millimetres per metre), it gives about 3.456 mm/day.
  EXPECT_NEAR((*out)[0], 4.0e-8 * 86400000.0, 1e-4);
  EXPECT_EQ(imap[0], 1);
  EXPECT_EQ(imap[1], 2);
  EXPECT_EQ(imap[2], 0);  // code 3 becomes ocean
  EXPECT_EQ(imap[3], 0);

  // Run 2 also has PRECIP, worth 2 mm/day once converted from m/s.
  h.vars.push_back({"PRECIP", "m/s", [](int, int, int, int) { return 2.0 / 86400000.0; }});
  vantor::test::write_history(dir.file("run2.nc"), h);
  cat.slot(2) = dir.file("run2");
  test::read_into(fc, {Name8("PRECIPI"), 0, 2, 1}, out->data(), imap, cunits, nlon, nlat, source);
  EXPECT_EQ(cunits, "cm/yr");
  // 2 mm/day * 0.1 * 365 = 73 cm/yr, where the file's mask holds code 2.
  EXPECT_NEAR((*out)[1], 73.0, 1e-4);   // i = 2: code 2
  EXPECT_EQ((*out)[0], 999.0);          // i = 1: code 1
  EXPECT_EQ((*out)[2], 999.0);          // i = 3: code 3, ocean
  EXPECT_EQ((*out)[3], 999.0);          // i = 4: code 0
}

}  // namespace
}  // namespace vantor::testing
