// History variables as other tools write them: packed integers with scale_factor and add_offset, and
// points marked missing by _FillValue or missing_value.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/run_catalogue.h"
#include "history/history_reader.h"
#include "history_rig.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using test::HistoryDesc;
using test::HistVar;
using test::NumAttr;
using test::Shape;

class Packed : public test::FetchRig {
 protected:
  // A 96 x 48 land-surface file of three samples with the variable v; gives the file's name.
  std::string write(int s, HistVar v, std::vector<double> levels = {}) {
    HistoryDesc d;
    d.times = {15, 45, 75};
    d.levels = std::move(levels);
    d.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }, Shape::Fixed});
    d.vars.push_back(std::move(v));
    const std::string file = slot_file(s);
    test::write_history(file, d);
    return file;
  }
  std::string fatal_text(const char* name, int iper, int irun, int lev = 1) {
    try {
      fetch(name, iper, irun, lev);
    } catch (const Fatal& f) {
      return f.joined();
    }
    return "no error";
  }
  double at(int i, int j) const { return (*field)[static_cast<size_t>(i - 1 + 96 * (j - 1))]; }
};

TEST_F(Packed, ShortsAreUnpackedWithTheAttributesAsDoubles) {
  // TS in kelvin packed as hundredths around 273.15, with float attributes.
  const float scale = 0.01f, offset = 273.15f;
  HistVar ts{"TS", "K", [](int i, int j, int, int t) { return 1500.0 + i + 100 * j + 1000 * t; }};
  ts.type = NC_SHORT;
  ts.attrs = {{"scale_factor", NC_FLOAT, {scale}}, {"add_offset", NC_FLOAT, {offset}}};
  write(1, ts);
  const auto kelvin = [&](int i, int j, int t) {
    return (1500.0 + i + 100 * j + 1000 * t) * static_cast<double>(scale) + static_cast<double>(offset);
  };
  fetch("TS", 2, 1);
  EXPECT_TRUE(units == "@S@o@N@C");
  for (int j : {1, 24, 48}) {
    for (int i : {1, 50, 96}) EXPECT_NEAR(at(i, j), kelvin(i, j, 2) - 273.16, 1e-12) << i << ", " << j;
  }
  EXPECT_NEAR(at(1, 1), 36.0, 1e-4);  // (3601 / 100 + 273.15) K in degrees Celsius, not 3601 - 273.16
  // The annual mean of three samples of 30 days, through the kept slices: unpacked once each.
  fetch("TS", 0, 1);
  EXPECT_NEAR(at(7, 9), (kelvin(7, 9, 1) + kelvin(7, 9, 2) + kelvin(7, 9, 3)) / 3 - 273.16, 1e-9);
  fetch("TS", 3, 1);
  EXPECT_NEAR(at(7, 9), kelvin(7, 9, 3) - 273.16, 1e-12);
}

TEST_F(Packed, WideIntegersAreReadWithoutLosingDigits) {
  // 123456789 + t is not a single-precision value: read as a float it would unpack to 123.456792.
  HistVar v{"V", "kg", [](int, int, int, int t) { return 123456789.0 + t; }};
  v.type = NC_INT;
  v.attrs = {{"scale_factor", NC_DOUBLE, {1e-6}}, {"add_offset", NC_DOUBLE, {-100.0}}};
  write(1, v);
  fetch("V", 1, 1);
  EXPECT_NEAR(at(5, 5), 123456790.0 * 1e-6 + (-100.0), 1e-12);
  EXPECT_TRUE(units == "kg");
  // Only add_offset: values shifted, not scaled.
  HistVar w{"W", "kg", [](int, int, int, int t) { return 10.0 * t; }};
  w.type = NC_SHORT;
  w.attrs = {{"add_offset", NC_DOUBLE, {0.5}}};
  write(2, w);
  fetch("W", 2, 2);
  EXPECT_NEAR(at(1, 1), 20.5, 1e-12);
}

TEST_F(Packed, MarkedPointsEndTheRunNamingVariableFileAndSample) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Three points of sample 2 (or of level 2) carry the mark m; the other values are ordinary.
  const auto marked = [](double m) {
    return [m](int i, int j, int k, int t) { return (t == 2 || k == 2) && j == 7 && i <= 3 ? m : 280.0 + i; };
  };
  struct Case {
    const char* what;
    int type;
    std::vector<NumAttr> attrs;
    double mark;
    std::string tail;  // after `variable "V" has `
    bool levels = false;
  };
  const std::vector<Case> cases = {
      {"a packed short",
       NC_SHORT,
       {{"_FillValue", NC_SHORT, {-32767}}, {"scale_factor", NC_FLOAT, {0.5}}},
       -32767,
       "3 missing points (_FillValue) in sample 2"},
      {"a NaN fill", NC_FLOAT, {{"_FillValue", NC_FLOAT, {nan}}}, nan, "3 missing points (_FillValue) in sample 2"},
      {"missing_value",
       NC_FLOAT,
       {{"missing_value", NC_FLOAT, {1e20}}},
       1e20,
       "3 missing points (missing_value) in sample 2"},
      {"both marks on the same points",
       NC_FLOAT,
       {{"_FillValue", NC_FLOAT, {-999}}, {"missing_value", NC_FLOAT, {-999}}},
       -999,
       "3 missing points (_FillValue, missing_value) in sample 2"},
      {"one of several missing values",
       NC_DOUBLE,
       {{"missing_value", NC_DOUBLE, {-1, -2, -3}}},
       -2,
       "3 missing points (missing_value) in sample 2"},
      {"a wide integer",
       NC_INT,
       {{"_FillValue", NC_INT, {-2147483647}}},
       -2147483647,
       "3 missing points (_FillValue) in sample 2"},
      {"a level",
       NC_FLOAT,
       {{"_FillValue", NC_FLOAT, {1e36}}},
       1e36,
       "3 missing points (_FillValue) in sample 1, level 2",
       true},
  };
  int s = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HistVar v{"V", "kg", marked(c.mark), c.levels ? Shape::Levels : Shape::Surface, c.type, c.attrs};
    const std::string file = write(++s, v, c.levels ? std::vector<double>{1000, 500} : std::vector<double>{});
    // Unmarked samples and levels read as data.
    EXPECT_EQ(fatal_text("V", c.levels ? 3 : 1, s), "no error");
    EXPECT_EQ(fatal_text("V", 0, s, 2), "\n*** Error: history file " + file + ": variable \"V\" has " + c.tail + "\n");
  }
}

TEST_F(Packed, ValuesBesideTheMarkAreData) {
  struct Case {
    const char* what;
    int type;
    double fill, value;
  };
  const std::vector<Case> cases = {
      // Neighbours of the mark that single precision cannot tell from it.
      {"int", NC_INT, 2147483647, 2147483600},
      {"double", NC_DOUBLE, 9.969209968386869e36, 9.9692099683868e36},
  };
  int s = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double value = c.value;
    HistVar v{"V",
              "kg",
              [value](int, int, int, int) { return value; },
              Shape::Surface,
              c.type,
              {{"_FillValue", c.type, {c.fill}}}};
    write(++s, v);
    ASSERT_EQ(fatal_text("V", 1, s), "no error");
    EXPECT_NEAR(at(10, 10), c.value, std::fabs(c.value) * 1e-15);
  }
}

TEST_F(Packed, AnUnusableScaleFactorEndsTheRun) {
  HistVar v{"V",
            "kg",
            [](int, int, int, int) { return 1.0; },
            Shape::Surface,
            NC_SHORT,
            {{"scale_factor", NC_FLOAT, {0.5, 2.0}}}};
  const std::string file = write(1, v);
  EXPECT_EQ(fatal_text("V", 1, 1),
            "\n*** Error: history file " + file + ": variable \"V\": attribute scale_factor has 2 values, not one\n");
  // Once per variable: the next fetch reports it again rather than reading raw values.
  EXPECT_NE(fatal_text("V", 2, 1), "no error");
}

}  // namespace
}  // namespace vantor
