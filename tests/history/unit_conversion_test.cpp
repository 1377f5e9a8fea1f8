// The unit-conversion table of the field fetch and the units normalisation.
#include "history/unit_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace vantor {
namespace {

// One row of the table: a variable name and model tag, the value fed in and the value expected
// back, and the units text before conversion and after conversion plus normalisation.
struct Row {
  const char* name;
  const char* cmodel;
  double in, out;
  const char* units_in;
  const char* units_out;
};

// Each row is converted and then normalised, and both the value and the final units text are
// checked. Rows with no match in the table pin that unknown names pass through unchanged. The
// model tag picks between rows for the same name: RAINF converts with "CCM" but is left as it is
// with "SRF".
TEST(UnitConversion, EveryRowOfTheTable) {
  const Row rows[] = {
      {"PRECL", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"PRECC", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"PRECIP", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"TRANSP", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"RUNOFF", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"RUNOFT", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"DRAIN", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"AVAP", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"INTVAP", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"SURVAP", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"FOGRAT", "SRF", 1e-8, 0.864, "m/s", "mm/day"},
      {"RAINF", "CCM", 1e-8, 0.864, "m/s", "mm/day"},
      {"SNOWF", "CCM", 1e-8, 0.864, "m/s", "mm/day"},
      {"RAINF", "SRF", 1e-8, 1e-8, "kg/m2/s", "kg/m2/s"},  // land-surface files keep theirs
      {"SNOWF", "", 1e-8, 1e-8, "kg/m2/s", "kg/m2/s"},
      {"PS", "CCM", 101325.0, 1013.25, "Pa", "mb"},
      {"PSLEV", "CCM", 100000.0, 1000.0, "Pa", "mb"},
      {"SLPJAN", "", 1012.0, 1012.0, "hPa", "mb"},
      {"SLP", "", 1012.0, 1012.0, "hPa", "mb"},
      {"PRCJUL", "", 3.5, 3.5, "mm/d", "mm/day"},
      {"ISCCP08", "", 55.0, 0.55, "percent", " "},
      {"T", "", 273.16, 0.0, "K", "@S@o@N@C"},
      {"TA", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"TA_M", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"TS", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"TS_M", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"TS2", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"TS2_M", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"TS10", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"TOCEAN", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"T_CDATA", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"T_CRUTCH", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"T_CRUCD", "", 300.0, 300.0 - 273.16, "K", "@S@o@N@C"},
      {"SATDEC", "", 250.0, 250.0 - 273.16, "", "@S@o@N@C"},
      {"Z200", "", 12000.0, 1200.0, "m", "dam"},
      {"Z500", "", 5500.0, 550.0, "m", "dam"},
      {"Z850", "", 1500.0, 150.0, "m", "dam"},
      {"WPUD", "", 0.25, 250.0, "m", "mm"},
      {"WIPUD", "", 0.25, 250.0, "m", "mm"},
      // Names of no row: value and units text unchanged (then normalised).
      {"TSX", "", 300.0, 300.0, "K", "@S@o@N@K"},
      {"PRECLX", "CCM", 1e-8, 1e-8, "m/s", "m/s"},
      {"TSOIL", "", 280.0, 280.0, "k", "@S@o@N@K"},
      {"ISCCP01", "", 55.0, 55.0, "percent", "percent"},
      {"ZS", "", 10.0, 10.0, "M", "meters"},
      {"H", "", 10.0, 10.0, "m", "meters"},
      {"SNOWC", "", 0.5, 0.5, "FRACTION", " "},
      {"CLD", "", 0.5, 0.5, "fraction", " "},
      {"TOTCLD", "CCM", 0.5, 0.5, "FRACTION", " "},  // the model's own cloud cover is left as it is
      {"CLDTOT", "", 50.0, 50.0, "%", "%"},
      {"ICE", "", 1.0, 1.0, "FLAG", " "},
      {"OCN", "", 1.0, 1.0, "flag", " "},
      {"U", "", 5.0, 5.0, "M/S", "m/s"},
      {"FSNT", "", 5.0, 5.0, "W/M@S@2@N@", "W/m@S@2@N@"},
      {"FLNT", "", 5.0, 5.0, "W/m2", "W/m2"},
      {"V", "", 5.0, 5.0, " K", " K"},          // a leading blank is part of the text
      {"OMEGA", "", 5.0, 5.0, "m/S", "m/S"},    // case counts
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Two equal values with a count of 2 check that every element is converted, not just the
    // first. For example, PRECL 1e-8 m/s becomes 1e-8 * 86400000 = 0.864 in both.
    double v[2] = {row.in, row.in};
    Units30 units(row.units_in);
    convert_units(Name8(row.name), FixedText<8>(row.cmodel), v, 2, units);
    // Normalisation runs after conversion, so units_out is the final text. For example, "M/S"
    // becomes "m/s" and "FRACTION" becomes a single blank.
    normalise_units(units);
    EXPECT_DOUBLE_EQ(v[0], row.out);
    EXPECT_DOUBLE_EQ(v[1], row.out);
    // The units are printed between brackets on failure so that leading or trailing blanks can be
    // seen.
    EXPECT_TRUE(units == row.units_out) << "[" << units.view() << "]";
  }
}

// The units each row takes its values in: the same rows, matched as the conversion matches them.
TEST(UnitConversion, EachRowNamesTheUnitsItTakes) {
  // A null units pointer means expected_input_units must return no value for that name and model
  // tag.
  struct Expect {
    const char* name;
    const char* cmodel;
    const char* units;  // null: none
  };
  const Expect rows[] = {
      {"PRECL", "SRF", "m/s"},  {"FOGRAT", "CCM", "m/s"}, {"RAINF", "CCM", "m/s"},   {"RAINF", "SRF", nullptr},
      {"PS", "CCM", "Pa"},      {"PSLEV", "", "Pa"},      {"SLPJAN", "", "hPa"},     {"PRCJUL", "", "mm/day"},
      {"ISCCP08", "", nullptr}, {"TS", "SRF", "K"},       {"T_CRUCD", "", "K"},      {"SATDEC", "", "K"},
      {"Z500", "", "m"},        {"WPUD", "", "m"},        {"WIPUD", "", "m"},        {"TSX", "", nullptr},
      {"TSOIL", "", nullptr},   {"", "", nullptr},
      // Cloud cover: no row converts it, yet a file's values come as a fraction.
      {"TOTCLD", "CCM", "fraction"}, {"CLDTOT", "SRF", "fraction"}, {"TOTCLDX", "", nullptr},
  };
  for (const Expect& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.cmodel);
    // This takes the same name and model tag as convert_units and returns the units the matched
    // row takes its values in, as an optional.
    const auto units = expected_input_units(Name8(row.name), FixedText<8>(row.cmodel));
    if (row.units) {
      ASSERT_TRUE(units.has_value());
      EXPECT_EQ(*units, row.units);
    } else {
      // The streamed message is only evaluated when the expectation fails, that is when a value is
      // present, so dereferencing it shows the unexpected units.
      EXPECT_FALSE(units.has_value()) << *units;
    }
  }
}

// Exact equality pins the arithmetic. Kelvin rows add -273.16, so 273.15 K becomes about -0.01.
// Rate rows multiply by the single factor 86400000.
TEST(UnitConversion, KelvinUse273Point16AndScalingIsAPlainProduct) {
  double v = 273.15;
  Units30 units("K");
  convert_units(Name8("TS"), FixedText<8>("SRF"), &v, 1, units);
  // The expected value is written as the same sum so that the two doubles match bit for bit.
  EXPECT_EQ(v, 273.15 + (-273.16));
  // The same units object from the TS call is passed again. The value check depends only on the
  // product below.
  v = 2.5e-8;
  convert_units(Name8("PRECIP"), FixedText<8>("SRF"), &v, 1, units);
  // 2.5e-8 * 86400000 gives 2.16, and EXPECT_EQ holds only if the conversion is that one
  // multiplication.
  EXPECT_EQ(v, 2.5e-8 * 86400000.0);
}

}  // namespace
}  // namespace vantor
