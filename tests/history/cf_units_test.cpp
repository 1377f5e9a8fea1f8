// Changes of units by their meaning, and their use on files read by their
// coordinates: values reach the program's unit step in the units it takes.
#include "history/cf_units.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "history_rig.h"
#include "support/child_run.h"
#include "support/nc_builder.h"
#include "text/arrays.h"
#include "text/fatal.h"

namespace vantor {
namespace {

struct Change {
  const char* from;
  const char* to;
  double scale, offset;
};

// Changes the units database makes both ways, with the climate files' spellings.
const Change kChanges[] = {
    {"degC", "K", 1.0, 273.15},
    {"deg_C", "K", 1.0, 273.15},
    {"Celsius", "K", 1.0, 273.15},
    // The spellings of Celsius and kelvin climate files use: temperatures, not angles times temperatures.
    {"degrees Celsius", "K", 1.0, 273.15},
    {"degree Celsius", "K", 1.0, 273.15},
    {"degrees_Celsius", "K", 1.0, 273.15},
    {"Degrees  C", "K", 1.0, 273.15},
    {"deg C", "K", 1.0, 273.15},
    {"degrees centigrade", "K", 1.0, 273.15},
    {"degrees Kelvin", "degC", 1.0, -273.15},
    {"degrees K", "K", 1.0, 0.0},
    {"Kelvin", "K", 1.0, 0.0},
    {"K", "degC", 1.0, -273.15},
    {"K", "K", 1.0, 0.0},
    {" K ", "K", 1.0, 0.0},  // blanks around the text are left out
    {"hPa", "Pa", 100.0, 0.0},
    {"mb", "Pa", 100.0, 0.0},  // the millibar, not the millibarn
    {"mbar", "Pa", 100.0, 0.0},
    {"Pa", "mb", 0.01, 0.0},
    {"mm/day", "m/s", 1.0 / 86400000.0, 0.0},
    {"m s-1", "m/s", 1.0, 0.0},
    {"gpm", "m", 1.0, 0.0},
    {"dam", "m", 10.0, 0.0},
    {"km", "m", 1000.0, 0.0},
    {"%", "1", 0.01, 0.0},
    {"fraction", "1", 1.0, 0.0},
    {"1", "%", 100.0, 0.0},
};

void expect_change(const UnitsChange& c, double scale, double offset) {
  ASSERT_TRUE(c.ok()) << c.fault;
  EXPECT_NEAR(c.scale, scale, 1e-14 * std::abs(scale));
  EXPECT_NEAR(c.offset, offset, 1e-12 * std::max(1.0, std::abs(offset)));
}

TEST(UnitsChange, UnitsOfOneKindConvertBothWays) {
  for (const Change& t : kChanges) {
    SCOPED_TRACE(std::string(t.from) + " -> " + t.to);
    expect_change(units_change(t.from, t.to), t.scale, t.offset);
    // Back again: the inverse line.
    expect_change(units_change(t.to, t.from), 1.0 / t.scale, -t.offset / t.scale);
  }
}

// A mass flux of water taken as a depth per time: divided by 1000 kg m-3.
TEST(UnitsChange, AMassFluxBecomesADepthPerTimeOfWater) {
  const Change flux[] = {
      {"kg m-2 s-1", "m/s", 1e-3, 0.0},
      {"kg/m2/s", "m s-1", 1e-3, 0.0},
      {"kg m-2 s-1", "mm/day", 86400.0, 0.0},
      {"g m-2 s-1", "m/s", 1e-6, 0.0},
      {"kg m-2 day-1", "m/s", 1e-3 / 86400.0, 0.0},
  };
  for (const Change& t : flux) {
    SCOPED_TRACE(std::string(t.from) + " -> " + t.to);
    expect_change(units_change(t.from, t.to), t.scale, t.offset);
  }
  EXPECT_EQ(units_change("kg m-2 s-1", "m/s").scale, 1e-3);
}

TEST(UnitsChange, NoUnitsGivenIsNoChange) {
  for (const char* from : {"", "   "}) {
    const UnitsChange c = units_change(from, "K");
    EXPECT_TRUE(c.ok()) << c.fault;
    EXPECT_EQ(c.scale, 1.0);
    EXPECT_EQ(c.offset, 0.0);
  }
}

// Units of another kind, or no units at all, are refused naming both texts.
TEST(UnitsChange, UnitsThatCannotBeConvertedNameBoth) {
  EXPECT_EQ(units_change("kg m-2", "m/s").fault, "units \"kg m-2\" cannot be converted to \"m/s\"");
  const Change faults[] = {
      {"K", "Pa", 0, 0},
      {"degC", "m", 0, 0},
      {"mb", "m2", 0, 0},                // "mb" is a pressure, never an area
      {"m/s", "kg m-2 s-1", 0, 0},       // a depth per time is not taken as a mass flux
      {"kg m-2", "m", 0, 0},             // a mass per area is not taken as a depth
      {"days since 2000-01-01", "K", 0, 0},
      {"furlongs per fortnight", "K", 0, 0},
      {"blorps", "m/s", 0, 0},
      {"kg m-2 s-1 ((", "m/s", 0, 0},
      {"K", "no such unit", 0, 0},
  };
  for (const Change& t : faults) {
    SCOPED_TRACE(std::string(t.from) + " -> " + t.to);
    const UnitsChange c = units_change(t.from, t.to);
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.fault.rfind("units \"" + std::string(t.from) + "\" cannot be converted to \"" + t.to + "\"", 0), 0u)
        << c.fault;
  }
}

TEST(UnitsChange, MissingValuesAndNaNStayAsTheyAre) {
  const double missing = kMissing, nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> v = {20.0, missing, -5.0, nan, 0.0};
  apply_units_change(units_change("degC", "K"), v.data(), v.size(), missing);
  EXPECT_NEAR(v[0], 293.15, 1e-12);
  EXPECT_EQ(v[1], missing);
  EXPECT_NEAR(v[2], 268.15, 1e-12);
  EXPECT_TRUE(std::isnan(v[3]));
  EXPECT_NEAR(v[4], 273.15, 1e-12);
  // A scale would turn the missing value into a number.
  std::vector<double> w = {2e-5, missing};
  apply_units_change(units_change("kg m-2 s-1", "m/s"), w.data(), w.size(), missing);
  EXPECT_EQ(w[0], 2e-5 * 1e-3);
  EXPECT_EQ(w[1], missing);
}

// The table answers every change between two of its units exactly as the
// units database does: the same scale and offset to the last bit, the same
// fault when they do not convert.
TEST(UnitsChange, TabledUnitsChangeAsTheDatabaseChangesThem) {
  const std::vector<std::string_view> units = tabled_units();
  ASSERT_GE(units.size(), 20u);
  int converted = 0;
  for (const std::string_view from : units) {
    for (const std::string_view to : units) {
      SCOPED_TRACE(std::string(from) + " -> " + std::string(to));
      const UnitsChange table = units_change(from, to), database = units_change_by_database(from, to);
      EXPECT_EQ(table.fault, database.fault);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(table.scale), std::bit_cast<std::uint64_t>(database.scale))
          << std::hexfloat << table.scale << " against " << database.scale;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(table.offset), std::bit_cast<std::uint64_t>(database.offset))
          << std::hexfloat << table.offset << " against " << database.offset;
      if (database.ok()) ++converted;
    }
    // Blanks around a text are left out before the table is looked at.
    const std::string blanked = " " + std::string(from) + " ";
    EXPECT_EQ(units_change(blanked, from).scale, units_change_by_database(blanked, from).scale);
    EXPECT_TRUE(units_change(blanked, from).ok()) << from;
  }
  EXPECT_GT(converted, static_cast<int>(units.size()));
}

// The conversions of the program's unit step, and what the sample and CMIP
// files give, never read the units database; a text the table does not know
// reads it, and converts as before.
TEST(UnitsChange, TheCommonChangesLeaveTheDatabaseUnread) {
  if (units_database_read()) {
    // An earlier test of this process read it: the test runs again alone.
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string cmd = "'" + std::string(self, static_cast<std::size_t>(n)) +
                            "' --gtest_filter=UnitsChange.TheCommonChangesLeaveTheDatabaseUnread > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return;
  }
  const test::ChildResult r = test::run_in_child([] {
    const char* const common[][2] = {
        {"K", "K"},           {"degC", "K"},      {"Pa", "Pa"},
        {"hPa", "hPa"},       {"mb", "hPa"},      {"kg m-2 s-1", "m/s"},
        {"mm/day", "mm/day"}, {"m", "m"},         {"%", "1"},
        {"1", "1"},           {"%", "fraction"},  {"fraction", "1"},
        {"m s-1", "m/s"},     {"W m-2", "W m-2"},
    };
    for (const auto& c : common) {
      if (!units_change(c[0], c[1]).ok()) return 2;
    }
    if (units_change("K", "Pa").ok()) return 3;  // tabled units of two kinds
    if (units_database_read()) return 4;
    const UnitsChange u = units_change("kg m-2 d-1", "mm/day");
    if (!u.ok() || !units_database_read()) return 5;
    return std::abs(u.scale - 1.0) < 1e-12 ? 0 : 6;
  });
  EXPECT_EQ(r.status, 0) << r.fatal << r.err;
}

// End to end: a 96 x 48 file with its own coordinates (first column on 0,
// evenly spaced rows), read by them, with values in the units the file names.
class CoordinateUnits : public test::FetchRig {
 protected:
  struct Var {
    std::string name, units;
    std::function<double(int i, int j)> value;  // column i, row j (south to north), 0-based
  };

  static constexpr double kFill = 1.0e30;

  void write(int slot, const std::vector<Var>& vars) {
    test::NcBuilder f(slot_file(slot));
    const int dt = f.dim("time", 1), dy = f.dim("lat", 48), dx = f.dim("lon", 96);
    const int vt = f.var("time", NC_DOUBLE, {dt}), vy = f.var("lat", NC_DOUBLE, {dy}), vx = f.var("lon", NC_DOUBLE, {dx});
    f.text(vt, "units", "days since 2000-01-01 00:00:00");
    f.text(vt, "calendar", "standard");
    f.text(vy, "units", "degrees_north");
    f.text(vx, "units", "degrees_east");
    std::vector<int> ids;
    for (const Var& v : vars) {
      const int id = f.var(v.name, NC_DOUBLE, {dt, dy, dx});
      f.text(id, "units", v.units);
      f.number(id, "_FillValue", NC_DOUBLE, {kFill});
      ids.push_back(id);
    }
    std::vector<double> lat(48), lon(96);
    for (int j = 0; j < 48; ++j) lat[static_cast<std::size_t>(j)] = -88.125 + 3.75 * j;
    for (int i = 0; i < 96; ++i) lon[static_cast<std::size_t>(i)] = 3.75 * i;
    f.values(vt, {15.5});
    f.values(vy, lat);
    f.values(vx, lon);
    for (std::size_t k = 0; k < vars.size(); ++k) {
      std::vector<double> data(48 * 96);
      for (int j = 0; j < 48; ++j) {
        for (int i = 0; i < 96; ++i) data[static_cast<std::size_t>(96 * j + i)] = vars[k].value(i, j);
      }
      f.values(ids[k], std::move(data));
    }
    f.close();
  }

  std::vector<double> fetched(const char* name, int slot) {
    fetch(name, 0, slot);
    return std::vector<double>(field->begin(), field->begin() + kStdPoints);
  }
};

double celsius(int i, int j) { return 12.0 + 0.25 * i - 0.5 * j; }

// The file's first rows hold no data.
double flux(int i, int j) { return j < 6 ? 1.0e30 : 2.0e-5; }

TEST_F(CoordinateUnits, ValuesAreConvertedIntoTheUnitsTheProgramTakes) {
  write(1, {{"TS", "degC", celsius}, {"PRECL", "kg m-2 s-1", flux}});
  write(2, {{"TS", "K", [](int i, int j) { return celsius(i, j) + 273.15; }}, {"PRECL", "m/s", flux}});
  ASSERT_NE(reader, nullptr);

  // Temperatures in degrees Celsius read as the same temperatures in kelvin.
  const std::vector<double> ts_c = fetched("TS", 1);
  EXPECT_TRUE(units == "@S@o@N@C") << units.view();
  const std::vector<double> ts_k = fetched("TS", 2);
  for (int p = 0; p < kStdPoints; ++p) {
    const auto k = static_cast<std::size_t>(p);
    ASSERT_NE(ts_k[k], kMissing) << p;
    EXPECT_NEAR(ts_c[k], ts_k[k], 1e-9) << p;
  }
  // The first cell (columns 0 and 1 of the file, half each) holds about
  // 12.125 degC, less the 0.01 of the unit step's 273.16.
  EXPECT_NEAR(ts_c[0], 12.125 - 0.01, 0.3);

  // A mass flux of water in mm/day: 86400 times the value, not a thousand times more.
  const std::vector<double> pr = fetched("PRECL", 1);
  EXPECT_TRUE(units == "mm/day") << units.view();
  EXPECT_EQ(pr[0], kMissing);  // rows without data stay missing through the change
  int wet = 0;
  for (double v : pr) {
    if (v == kMissing) continue;
    EXPECT_NEAR(v, 2.0e-5 * 86400.0, 1e-9);
    ++wet;
  }
  EXPECT_GT(wet, kStdPoints / 2);
  // The same flux given in m/s is taken as it is.
  const std::vector<double> pr_ms = fetched("PRECL", 2);
  EXPECT_EQ(pr_ms[0], kMissing);
  EXPECT_NEAR(pr_ms[kStdPoints - 1], 2.0e-5 * 86400000.0, 1e-6);
}

TEST_F(CoordinateUnits, UnitsThatCannotBeConvertedAreFatal) {
  write(1, {{"PRECL", "kg m-2", flux}});
  const std::string file = cat.slot(1).str() + ".nc";
  try {
    fetch("PRECL", 0, 1);
    FAIL() << "no error";
  } catch (const Fatal& f) {
    const std::string msg = f.joined();
    EXPECT_NE(msg.find("history file " + file), std::string::npos) << msg;
    EXPECT_NE(msg.find("variable \"PRECL\""), std::string::npos) << msg;
    EXPECT_NE(msg.find("units \"kg m-2\" cannot be converted to \"m/s\""), std::string::npos) << msg;
  }
}

}  // namespace
}  // namespace vantor
