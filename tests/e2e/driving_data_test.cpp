// End to end: the ice-sheet driving data (monthly maps, the ASCII data set) and the PME dump.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "e2e_rig.h"

namespace vantor::e2e {
namespace {

// A history variable whose value ignores all four indices.
test::HistVar constant(const char* name, const char* units, double v) {
  return {name, std::string(units), [v](int, int, int, int) { return v; }};
}

class DrivingData : public E2eRun {};

TEST_F(DrivingData, MonthlyMapsRunoffAndPme) {
  // The rates are powers of two, exactly representable. PRECIP minus AVAP is 3 * 2^-22 m/s, about
  // 61.798 mm/day, and RUNOFF plus DRAIN is 3 * 2^-27 m/s, about 1.931 mm/day.
  test::HistoryDesc d = land_run(
      "SURFACE RUN", {constant("RUNOFF", "m/s", std::ldexp(1.0, -26)), constant("DRAIN", "m/s", std::ldexp(1.0, -27)),
                      constant("PRECIP", "m/s", std::ldexp(1.0, -20)), constant("AVAP", "m/s", std::ldexp(1.0, -22))});
  // With two levels, TS2_M is 278.16 K on level 2 and 268.16 K elsewhere.
  d.levels = {1.0, 2.0};
  d.vars.push_back(
      {"TS2_M", std::string("K"), [](int, int, int k, int) { return k == 2 ? 278.16 : 268.16; }, test::Shape::Levels});
  slot(11, "S11", d);

  // A single-panel block on slot 11 over periods first..last, closed by '*'.
  auto block = [](const char* name, int first, int last) {
    return "  pa\n" + panel_line(1, 11, first, last, 1, 1, 0, {name}) + "\n*\n";
  };
  const std::string req = block("TS2_MAX", 2, 3) + block("TS2_MAX", 1, 12) + block("PME", 1, 2) +
                          block("TS2_MAX", 5, 5) + block("RUNOFT", 3, 3) + block("RUNOFT", 0, 0);
  ASSERT_EQ(run(req), 0) << listing << errors;

  auto warning = [](const char* n, int p) {
    return std::string(" *** Warning: map of ") + n + " for period " + std::to_string(p) +
           " not written: no driving-data file of " + n + " is open";
  };
  // Only the partial ranges 2..3 and 5..5 warn, once per period, because no driving-data file is
  // open for them. The full year writes its maps, and PME and RUNOFT warn nothing.
  EXPECT_EQ(lines_of(listing),
            (std::vector<std::string>{
                "", "Processing request   1   field: TS2_MAX", warning("TS2_MAX", 2), warning("TS2_MAX", 3), "",
                "Processing request   2   field: TS2_MAX", "", "Processing request   3   field: PME", "",
                "Processing request   4   field: TS2_MAX", warning("TS2_MAX", 5), "",
                "Processing request   5   field: RUNOFT", "", "Processing request   6   field: RUNOFT"}));

  // A year of TS2_MAX: the scale line, twelve maps JAN..DEC separated by empty lines.
  const auto tmax = lines("data_icedrive_TMAX");
  // One scale line, plus 12 maps of 52 lines, plus 11 empty separators, gives 636 lines.
  ASSERT_EQ(tmax.size(), 1u + 12u * 52u + 11u);
  EXPECT_EQ(tmax[0], "scale =    10.00000");
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::string lon = std::string(8, ' ');
  // The header is 8 spaces, then 96 centres 3.75 degrees apart. Columns 49..96 come first, shifted
  // by -360, so it reads -178 ... -2 and then 2 ... 178.
  for (int k = 49; k <= 96; ++k) lon += fmt_int(round_half_away((k - 0.5) * 3.75 - 360.0), 5);
  for (int k = 1; k <= 48; ++k) lon += fmt_int(round_half_away((k - 0.5) * 3.75), 5);
  for (int m = 0; m < 12; ++m) {
    // Each map's title line sits 53 lines after the previous one: 52 map lines plus a separator.
    const std::size_t at = 1 + static_cast<std::size_t>(m) * 53;
    EXPECT_EQ(tmax[at], "TMAX          96      48        ICE driving data.  field = TS2_MAX   month = " +
                            std::string(months[m]) + "  units = @S@o@N@C");
    EXPECT_EQ(tmax[at + 1], "");
    EXPECT_EQ(tmax[at + 2], lon);
    EXPECT_EQ(tmax[at + 3], "");
    // Rows run from latitude 88.1 down to -88.1, with 1.9 and -1.9 at rows 24 and 25. The value 50
    // at scale 10 matches 278.16 K taken as 5.0 above 273.16.
    EXPECT_EQ(tmax[at + 4], " 88.1   " + repeat("   50", 96));
    EXPECT_EQ(tmax[at + 27], "  1.9   " + repeat("   50", 96));
    EXPECT_EQ(tmax[at + 28], " -1.9   " + repeat("   50", 96));
    EXPECT_EQ(tmax[at + 51], "-88.1   " + repeat("   50", 96));
    // There is no separator after the December map.
    if (m < 11) {
      EXPECT_EQ(tmax[at + 52], "");
    }
  }

  // PME: two panels dumped to fort.111, the maps of both months in their own file only.
  const auto dump = lines("fort.111");
  // Two panels each take 576 lines of 8 values, that is 4608 = 96 x 48 points. Every value is the
  // 61.798 mm/day of PRECIP minus AVAP.
  ASSERT_EQ(dump.size(), 2u * 576u);
  for (const auto& l : dump) ASSERT_EQ(l, repeat(" 0.61798096E+02", 8));
  const auto xxx = lines("data_icedrive_XXX");
  // One scale line, two 52-line maps and one separator give 106 lines. The map rows show 62, the
  // rounded 61.798.
  ASSERT_EQ(xxx.size(), 1u + 2u * 52u + 1u);
  EXPECT_NE(xxx[1].find("field = PME       month = JAN  units = mm/day"), std::string::npos);
  EXPECT_EQ(xxx[5], " 88.1   " + repeat("   62", 96));
  EXPECT_NE(xxx[54].find("month = FEB"), std::string::npos);

  // RUNOFT starts a new file on every call: the last one (the whole year) is left.
  const auto ru = lines("data_icedrive_RU");
  // One scale line and one map give 53 lines. 1931 at scale 1000 is the 1.931 mm/day of RUNOFF
  // plus DRAIN.
  ASSERT_EQ(ru.size(), 53u);
  EXPECT_EQ(ru[0], "scale =  1000.00000");
  EXPECT_EQ(ru[1], "RU            96      48        ICE driving data.  field = RUNOFT    month = ALL  units = mm/day");
  EXPECT_EQ(ru[5], " 88.1   " + repeat(" 1931", 96));
  EXPECT_FALSE(exists("fort.76"));
}

TEST_F(DrivingData, AsciiDataSetOfARunAndItsCompanion) {
  // The value is base + t, where t is the month, so 273.16 + t becomes t after subtracting 273.16.
  auto month = [](double base) { return [base](int, int, int, int t) { return base + t; }; };
  slot(12, "S12",
       land_run("SURFACE RUN", {{"TS2", std::string("K"), month(273.16)},
                                {"TS", std::string("K"), month(283.16)},
                                constant("PRECL", "m/s", std::ldexp(1.0, -26)),
                                constant("PRECC", "m/s", std::ldexp(1.0, -27)),
                                constant("PRECIP", "m/s", std::ldexp(1.0, -20)),
                                constant("AVAP", "m/s", std::ldexp(1.0, -22)),
                                constant("WET1", "fraction", 0.5),
                                constant("WET2", "fraction", 0.5),
                                constant("WET3", "fraction", 0.5),
                                constant("WICE1", "fraction", 0.0),
                                constant("WICE2", "fraction", 0.0),
                                constant("WICE3", "fraction", 0.0),
                                constant("SNOWF", "m", 0.25),
                                constant("ICEF", "fraction", 0.5),
                                constant("ICEH", "m", 2.0)}));
  test::HistoryDesc atm =
      land_run("ATMOSPHERE RUN",
               {constant("TOPOGUN", "m", 100.0), constant("PSLEV", "Pa", 101300.0), constant("Z500", "m", 5500.0)});
  for (int k = 1; k <= 18; ++k) atm.levels.push_back(k / 18.0);
  // U equals the level index and V its negative, so each wind file shows which of the 18 levels it
  // read.
  atm.vars.push_back({"U", std::string("m/s"), [](int, int, int k, int) { return k; }, test::Shape::Levels});
  atm.vars.push_back({"V", std::string("m/s"), [](int, int, int k, int) { return -k; }, test::Shape::Levels});
  slot(2, "A2", atm);

  // The request names slot 12; the atmosphere fields (topography, pressure, Z500, winds) come from
  // slot 2, set up above.
  ASSERT_EQ(run("  pa\n" + panel_line(1, 12, 1, 1, 1, 1, 0, {"ASCII"}) + "\n*\n"), 0) << listing << errors;

  const auto out = lines_of(listing);
  ASSERT_GE(out.size(), 14u);
  EXPECT_EQ(out[1], "Processing request   1   field: ASCII");
  for (int k = 1; k <= 12; ++k)
    EXPECT_EQ(out[static_cast<std::size_t>(k + 1)], "doing \"ascii\" for k=" + fmt_int(k, 2));
  std::vector<std::string> written;
  for (const auto& l : out) {
    if (l.rfind("Written file ", 0) == 0) written.push_back(l.substr(13));
  }
  const std::vector<std::string> files = {"grid.gcm.",  "topog.gcm.",  "ts2.gcm.",      "ts.gcm.",   "precip.gcm.",
                                          "pme.gcm.",   "sdtemp.gcm.", "sdprecip.gcm.", "wsoi.gcm.", "slp.gcm.",
                                          "snowf.gcm.", "icef.gcm.",   "iceh.gcm.",     "z500.gcm.", "u251.gcm.",
                                          "v251.gcm.",  "u501.gcm.",   "v501.gcm.",     "u866.gcm.", "v866.gcm."};
  EXPECT_EQ(written, files);
  // The ASCII block writes no page, so data_gcm holds only the closing "end".
  EXPECT_EQ(lines("data_gcm"), std::vector<std::string>{"end"});

  auto first_row = [&](const std::string& file) {
    const auto l = lines(file);
    // Each file has two header lines, then one row per point, 4608 = 96 x 48.
    EXPECT_EQ(l.size(), 2u + 4608u) << file;
    return l.size() > 2 ? l[2] : std::string();
  };
  // A row starts with the "  1  1" point, then twelve 10-wide values with 3 decimals.
  auto monthly = [](std::function<double(int)> v) {
    std::string s = "  1  1";
    for (int t = 1; t <= 12; ++t) s += fmt_fixed(v(t), 10, 3);
    return s;
  };
  EXPECT_EQ(first_row("grid.gcm."), "  1  1         1");
  // Row 2 + 48 is point (49, 1), whose grid value is 0, while the first point's is 1.
  EXPECT_EQ(lines("grid.gcm.")[2 + 48], " 49  1         0");
  EXPECT_EQ(first_row("topog.gcm."), "  1  1       100");
  EXPECT_EQ(first_row("ts2.gcm."), monthly([](int t) { return t; }));
  EXPECT_EQ(first_row("ts.gcm."), monthly([](int t) { return 10.0 + t; }));
  EXPECT_EQ(first_row("sdtemp.gcm."), monthly([](int t) { return t; }));
  EXPECT_EQ(first_row("precip.gcm."), monthly([](int) { return 1.931; }));
  EXPECT_EQ(first_row("pme.gcm."), monthly([](int) { return 61.798; }));
  EXPECT_EQ(first_row("wsoi.gcm."), monthly([](int) { return 0.5; }));
  // SLP is 101300 Pa / 100 and Z500 is 5500 m / 10. Since U = level, u251, v501 and u866 read
  // levels 8, 11 and 15.
  EXPECT_EQ(first_row("slp.gcm."), monthly([](int) { return 1013.0; }));
  EXPECT_EQ(first_row("snowf.gcm."), monthly([](int) { return 0.25; }));
  EXPECT_EQ(first_row("iceh.gcm."), monthly([](int) { return 2.0; }));
  EXPECT_EQ(first_row("z500.gcm."), monthly([](int) { return 550.0; }));
  EXPECT_EQ(first_row("u251.gcm."), monthly([](int) { return 8.0; }));
  EXPECT_EQ(first_row("v501.gcm."), monthly([](int) { return -11.0; }));
  EXPECT_EQ(first_row("u866.gcm."), monthly([](int) { return 15.0; }));
}

}  // namespace
}  // namespace vantor::e2e
