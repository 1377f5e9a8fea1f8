// readfiel2: period and season windows, weights, units, the time-weighted mean and the standard grid.
#include "history/history_reader.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "core/run_catalogue.h"
#include "history/grid_catalogue.h"
#include "history_rig.h"
#include "support/history_writer.h"
#include "support/nc_builder.h"
#include "support/regular_coordinates.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using test::HistoryDesc;
using test::HistVar;
using test::Shape;

class Fetch : public test::FetchRig {
 protected:
  void write(int s, const HistoryDesc& d, const std::string& tail = "") { test::write_history(slot_file(s, tail), d); }

  // A 96 x 48 land-surface file whose variable V has value value(t) at every point of sample t.
  static HistoryDesc samples(std::vector<double> times, std::function<double(int)> value, const char* name = "V",
                             const char* units = "kg") {
    HistoryDesc d;
    d.times = std::move(times);
    d.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }, Shape::Fixed});
    d.vars.push_back({name, units ? std::optional<std::string>(units) : std::nullopt,
                      [value](int, int, int, int t) { return value(t); }});
    return d;
  }
};

// Twelve monthly samples whose bounds are 31, 28, 31, 30, ... days.
std::vector<double> month_times() {
  const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Sample times with midpoints on the month ends: t(k+1) = 2 e(k) - t(k) from t(1) = 15.5.
  std::vector<double> t{15.5};
  double e = 0;
  for (int k = 0; k < 11; ++k) {
    e += len[k];
    t.push_back(2 * e - t.back());
  }
  return t;
}

TEST_F(Fetch, AnnualMeanIsWeightedByTheSampleLengths) {
  const std::vector<double> t = {10, 40, 70, 110, 130};  // lengths 30, 30, 35, 30, 20
  write(1, samples(t, [](int k) { return 10.0 * k; }));
  fetch("V", 0, 1);
  const double w[5] = {30, 30, 35, 30, 20};
  double num = 0, den = 0;
  for (int k = 0; k < 5; ++k) {
    num += w[k] * 10.0 * (k + 1);
    den += w[k];
  }
  EXPECT_EQ(nlon, 96);
  EXPECT_EQ(nlat, 48);
  EXPECT_DOUBLE_EQ(at(0), num / den);
  EXPECT_DOUBLE_EQ(at(4607), num / den);
  EXPECT_NE(at(0), 30.0);  // not the plain mean
  // A period above the sample count is the whole record too; a sample alone is itself.
  fetch("V", 6, 1);
  EXPECT_DOUBLE_EQ(at(0), num / den);
  fetch("V", 4, 1);
  EXPECT_EQ(at(100), 40.0);
  EXPECT_TRUE(units == "kg");
}

TEST_F(Fetch, SeasonsTakeThreeMonthsAcrossTheYearBoundary) {
  const auto t = month_times();
  write(1, samples(t, [](int k) { return std::pow(2.0, k); }));
  cat.LSEAS3 = 1;
  fetch("V", 0, 1);
  double len[12];
  for (int k = 0; k < 12; ++k) len[k] = source.sample_end[static_cast<size_t>(k)] - source.sample_begin[static_cast<size_t>(k)];
  EXPECT_EQ(len[1], 28.0);
  EXPECT_EQ(len[6], 31.0);
  auto season = [&](int a, int b, int c) {
    const double num = len[a - 1] * std::pow(2.0, a) + len[b - 1] * std::pow(2.0, b) + len[c - 1] * std::pow(2.0, c);
    return num / (len[a - 1] + len[b - 1] + len[c - 1]);
  };
  fetch("V", 7, 1);
  EXPECT_DOUBLE_EQ(at(0), season(6, 7, 8));
  fetch("V", 1, 1);
  EXPECT_DOUBLE_EQ(at(0), season(12, 1, 2));
  fetch("V", 12, 1);
  EXPECT_DOUBLE_EQ(at(0), season(11, 12, 1));
  // Not for the ISCCP variables.
  write(2, samples(t, [](int k) { return std::pow(2.0, k); }, "ISCCP08", ""));
  fetch("ISCCP08", 7, 2);
  EXPECT_DOUBLE_EQ(at(0), std::pow(2.0, 7) * 0.01);
  EXPECT_TRUE(units.blank());
  // The switch off: the month alone.
  cat.LSEAS3 = 0;
  fetch("V", 1, 1);
  EXPECT_EQ(at(0), 2.0);
}

TEST_F(Fetch, MonthlyObservedNamesReadOneVariablePerMonth) {
  HistoryDesc d;
  d.times = test::monthly_times();
  d.vars.push_back({"ORO", std::nullopt, [](int, int, int, int) { return 0.0; }, Shape::Fixed});
  const char* mon[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 0; m < 12; ++m) {
    // Each month's variable holds 1000 + m at its own sample, 0 elsewhere.
    d.vars.push_back({std::string("SLP") + mon[m], "Pa", [m](int, int, int, int t) { return t == m + 1 ? 1000.0 + m : 0.0; }});
    d.vars.push_back({std::string("SAT") + mon[m], "K", [m](int, int, int, int) { return 280.0 + m; }, Shape::Fixed});
  }
  write(1, d);
  fetch("SLP", 0, 1);
  double num = 0, den = 0;
  for (int k = 1; k <= 12; ++k) {
    const double w = source.sample_end[static_cast<size_t>(k - 1)] - source.sample_begin[static_cast<size_t>(k - 1)];
    num += w * (1000.0 + k - 1);
    den += w;
  }
  EXPECT_DOUBLE_EQ(at(0), num / den);
  EXPECT_TRUE(units == "mb");
  fetch("SLP", 2, 1);
  EXPECT_EQ(at(0), 1001.0);
  fetch("SAT", 3, 1);
  EXPECT_DOUBLE_EQ(at(0), 282.0 - 273.16);
  EXPECT_TRUE(units == "@S@o@N@C");
  // The period limit is 12 for these names whatever the sample count.
  fetch("SAT", 13, 1);
  double mean = 0;
  for (int k = 1; k <= 12; ++k) {
    mean += (source.sample_end[static_cast<size_t>(k - 1)] - source.sample_begin[static_cast<size_t>(k - 1)]) * (280.0 + k - 1 - 273.16);
  }
  EXPECT_NEAR(at(0), mean / den, 1e-12);
}

TEST_F(Fetch, UnitsAttributeConversionAndNormalisation) {
  HistoryDesc d;
  d.vars.push_back({"LMASK", "flag", [](int i, int, int, int) { return i % 4; }, Shape::Fixed});
  d.vars.push_back({"TS", "K", [](int, int, int, int) { return 300.0; }});
  d.vars.push_back({"TG", "K", [](int, int, int, int) { return 300.0; }});
  d.vars.push_back({"RAINF", "kg/m2/s", [](int, int, int, int) { return 1e-8; }});
  d.vars.push_back({"Q", std::string("g/kg\0\0", 6), [](int, int, int, int) { return 5.0; }});
  d.vars.push_back({"NOUNITS", std::nullopt, [](int, int, int, int) { return 5.0; }});
  write(11, d);
  fetch("TS", 1, 11);
  EXPECT_DOUBLE_EQ(at(0), 300.0 - 273.16);
  EXPECT_TRUE(units == "@S@o@N@C");
  fetch("TG", 1, 11);
  EXPECT_DOUBLE_EQ(at(0), 300.0);
  EXPECT_TRUE(units == "@S@o@N@K");
  fetch("RAINF", 1, 11);  // land-surface file: as it is
  EXPECT_DOUBLE_EQ(at(0), static_cast<double>(1e-8f));
  EXPECT_TRUE(units == "kg/m2/s");
  fetch("Q", 1, 11);
  EXPECT_TRUE(units == "g/kg");  // NUL characters became blanks
  units = "caller's";
  fetch("NOUNITS", 1, 11);
  EXPECT_TRUE(units == "caller's");
  // LMASK: codes of 3 or more become 0.
  fetch("LMASK", 1, 11);
  EXPECT_EQ(at(0), 1.0);
  EXPECT_EQ(at(1), 2.0);
  EXPECT_EQ(at(2), 0.0);
  EXPECT_EQ(at(3), 0.0);
  EXPECT_TRUE(units.blank());  // "flag"

  // The same variable from an atmosphere-model file is converted.
  d.vars[0].name = "ORO";
  write(1, d);
  fetch("RAINF", 1, 1);
  EXPECT_TRUE(source.model_kind == "CCM");
  EXPECT_DOUBLE_EQ(at(0), static_cast<double>(1e-8f) * 86400000.0);
  EXPECT_TRUE(units == "mm/day");
}

TEST_F(Fetch, UnitWeightRuns) {
  const std::vector<double> t = {10, 40, 70, 110, 130};
  for (const char* tail : {"ISCCP_SIM", "HISTOBSA"}) {
    SCOPED_TRACE(tail);
    reader->close_all();
    write(3, samples(t, [](int k) { return 10.0 * k; }), tail);
    fetch("V", 0, 3);
    EXPECT_DOUBLE_EQ(at(0), 30.0);
  }
  write(4, samples(t, [](int k) { return 10.0 * k; }), "ISCCP_SIMX");
  fetch("V", 0, 4);
  EXPECT_NE(at(0), 30.0);
}

TEST_F(Fetch, LevelsAreLimitedToTheFile) {
  HistoryDesc d;
  d.levels = {1000, 850, 500};
  d.times = {1, 2};
  d.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }, Shape::Fixed});
  d.vars.push_back({"T", "K", [](int, int, int k, int t) { return 200.0 + 10 * k + t; }, Shape::Levels});
  d.vars.push_back({"ZS", "m", [](int i, int j, int, int) { return i + 100.0 * j; }, Shape::Fixed});
  write(1, d);
  fetch("T", 2, 1, 2);
  EXPECT_DOUBLE_EQ(at(0), 222.0 - 273.16);
  fetch("T", 1, 1, 9);
  EXPECT_DOUBLE_EQ(at(0), 231.0 - 273.16);
  fetch("T", 1, 1, -3);
  EXPECT_DOUBLE_EQ(at(0), 211.0 - 273.16);
  // A variable of the horizontal dimensions only is read whole for every sample.
  fetch("ZS", 0, 1);
  EXPECT_EQ(at(0), 101.0);
  EXPECT_EQ(at(96 * 47 + 95), 96.0 + 4800.0);
  EXPECT_TRUE(units == "meters");
}

TEST_F(Fetch, OtherGridsLeaveOnTheStandardGrid) {
  struct Case {
    int nlon, nlat;
  };
  int s = 30;
  for (const Case& c : {Case{48, 40}, Case{192, 96}, Case{360, 180}, Case{720, 360}, Case{128, 64}}) {
    SCOPED_TRACE(c.nlon);
    HistoryDesc d;
    d.nlon = c.nlon;
    d.nlat = c.nlat;
    d.times = {1, 2};
    d.vars.push_back({"V", "W/M@S@2@N@", [](int, int, int, int t) { return 5.0 * t; }});
    write(++s, d);
    fetch("V", 0, s);
    EXPECT_EQ(nlon, 96);
    EXPECT_EQ(nlat, 48);
    for (int p = 0; p < kStdPoints; ++p) ASSERT_NEAR(at(p), 7.5, 1e-12) << p;
    EXPECT_EQ(map->nlong(), c.nlon >= 96 ? 96 : c.nlon);
    EXPECT_EQ(reader->WORK()[0], at(0));
    EXPECT_TRUE(units == "W/m@S@2@N@");
  }
  // A 192 x 96 field is averaged onto the coarse cells; a 48 x 40 one interpolated.
  HistoryDesc d;
  d.nlon = 192;
  d.nlat = 96;
  d.vars.push_back({"V", "m2", [](int i, int j, int, int) { return i + 1000.0 * j; }});
  write(40, d);
  fetch("V", 1, 40);
  // Coarse cell (1, 24): fine columns 1, 2 of the rows under it.
  map->setmap(96, 48, 192, 96, 0);
  double expect = 0;
  for (int k = 1; k <= map->entries(1 + 96 * 23); ++k) {
    const int f = map->IOVL(1 + 96 * 23, k);
    expect += map->FOVL(1 + 96 * 23, k) * (((f - 1) % 192 + 1) + 1000.0 * ((f - 1) / 192 + 1));
  }
  EXPECT_NEAR(at(96 * 23), expect, 1e-9);
  d.nlon = 48;
  d.nlat = 40;
  write(41, d);
  fetch("V", 1, 41);
  map->setmap(48, 40, 96, 48, 0);
  const int c = 5 + 96 * 20;
  expect = 0;
  for (int k = 1; k <= 4; ++k) {
    const int g = map->IJG(c, k);
    expect += map->WG(c, k) * (((g - 1) % 48 + 1) + 1000.0 * ((g - 1) / 48 + 1));
  }
  EXPECT_NEAR(at(c - 1), expect, 1e-9);
}

TEST_F(Fetch, TheSameRunIsNotOpenedAgainAndStartsFromItsOwnDescriptionAndMask) {
  write(11, samples({1, 2}, [](int k) { return k; }));
  write(1, samples({1, 2}, [](int k) { return 2 * k; }));
  fetch("V", 1, 11);
  fetch("V", 2, 11);
  EXPECT_EQ(reader->files().opens(), 1);
  EXPECT_EQ((*imap)[0], 1);
  // Another source wrote the mask and described itself in between (as the
  // other model's ground cover and its ten levels do): the same run's next
  // fetch opens nothing, works from its own file again and describes it.
  (*imap)[0] = 42;
  source.level_values.assign(10, 12.0);
  source.set_calendar_months();
  source.model_kind = "";
  source.title = "CCCGCMctrl-ctrl";
  fetch("LMASK", 1, 11);
  EXPECT_EQ((*imap)[0], 1);
  EXPECT_EQ(source.samples(), 2);
  EXPECT_EQ(source.levels(), 1);
  EXPECT_TRUE(source.model_kind == "SRF");
  EXPECT_EQ(source.title, reader->files().title()) << "the run's own title, not the one left before";
  EXPECT_EQ(reader->files().opens(), 1);
  fetch("V", 1, 1);
  EXPECT_EQ((*imap)[0], 1);
  (*imap)[0] = 42;
  fetch("V", 1, 11);  // back to run 11: refilled, without reopening
  EXPECT_EQ((*imap)[0], 1);
  EXPECT_EQ(at(0), 1.0);
  EXPECT_EQ(reader->files().opens(), 2);
  EXPECT_EQ(reader->IFILEPREV(), 11);
}

TEST_F(Fetch, FailedReadsWriteOneLineAndGiveTheMissingFlag) {
  write(1, samples({1, 2, 3}, [](int k) { return k; }, "V", "K"));
  fetch("V", 2, 1);
  ASSERT_EQ(at(0), 2.0);
  units = "before";
  testing::internal::CaptureStdout();
  fetch("NOSUCH", 0, 1);
  std::string out = testing::internal::GetCapturedStdout();
  const std::string line = "NetCDF: Variable not found" + std::string(80 - 26, ' ') + "\n";
  EXPECT_EQ(out, line + line + line);
  for (int p = 0; p < kStdPoints; ++p) ASSERT_EQ(at(p), kMissing);
  EXPECT_TRUE(units.blank()) << "a failed read keeps no units of the read before it";
  // Variables found but not readable as one horizontal slice: a narrower
  // longitude dimension and a one-dimensional variable.
  write(2, samples({1, 2}, [](int k) { return k; }));
  {
    test::NcBuilder f(cat.slot(2).str() + ".nc", test::NcBuilder::Existing{});
    const int dt = f.dim_id("time"), dlat = f.dim_id("lat"), dlon2 = f.dim("lon2", 3);
    f.text(f.var("NARROW", NC_FLOAT, {dt, dlat, dlon2}), "units", "K");
    f.var("LINE", NC_FLOAT, {dlon2});
    f.close();
  }
  units = "before";
  testing::internal::CaptureStdout();
  fetch("NARROW", 1, 2);
  out = testing::internal::GetCapturedStdout();
  const std::string edge = "NetCDF: Start+count exceeds dimension bound";
  EXPECT_EQ(out, edge + std::string(80 - edge.size(), ' ') + "\n");
  for (int p = 0; p < kStdPoints; ++p) ASSERT_EQ(at(p), kMissing);
  EXPECT_TRUE(units == "@S@o@N@K");  // the attribute was there
  testing::internal::CaptureStdout();
  fetch("LINE", 1, 2);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, edge + std::string(80 - edge.size(), ' ') + "\n");
  EXPECT_EQ(at(0), kMissing);
  // One month of twelve missing: the whole period mean is missing.
  HistoryDesc d;
  d.times = test::monthly_times();
  d.vars.push_back({"ORO", std::nullopt, [](int, int, int, int) { return 0.0; }, Shape::Fixed});
  for (const char* m : {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV"}) {
    d.vars.push_back({std::string("PRC") + m, "mm/d", [](int, int, int, int) { return 1.0; }, Shape::Fixed});
  }
  write(3, d);
  testing::internal::CaptureStdout();
  fetch("PRC", 0, 3);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, line);
  EXPECT_EQ(at(0), kMissing);
  EXPECT_EQ(at(4607), kMissing);
  EXPECT_TRUE(units == "mm/day");
  fetch("PRC", 11, 3);
  EXPECT_EQ(at(0), 1.0);
  // A good read afterwards is not affected.
  fetch("V", 2, 2);
  EXPECT_EQ(at(0), 2.0);
}

TEST_F(Fetch, RunZeroOrBeyondTheCatalogueEndsTheRun) {
  for (int r : {0, 101, -4}) {
    try {
      fetch("V", 0, r);
      ADD_FAILURE() << r;
    } catch (const Fatal& f) {
      EXPECT_NE(f.joined().find("history read of run"), std::string::npos);
    }
  }
  EXPECT_EQ(reader->files().opens(), 0);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Recently read slices are kept; they must never stand in for another run's,
// another level's or another variable's slice.
TEST_F(Fetch, KeptSlicesBelongToTheirRunLevelAndVariable) {
  HistoryDesc d;
  d.times = {15, 45, 75};
  d.levels = {0.2, 0.5};
  d.vars.push_back({"ORO", std::nullopt, [](int, int, int, int) { return 0.0; }, Shape::Fixed});
  d.vars.push_back({"A", std::string("kg"), [](int, int, int k, int t) { return 100.0 * k + t; }, Shape::Levels});
  d.vars.push_back({"B", std::string("kg"), [](int, int, int, int t) { return -1.0 * t; }});
  write(1, d);
  d.vars[1].value = [](int, int, int k, int t) { return 1000.0 + 100.0 * k + t; };
  write(2, d);
  struct Read {
    const char* name;
    int iper, run, lev;
    double want;
  } reads[] = {
      {"A", 1, 1, 1, 101}, {"A", 1, 1, 2, 201}, {"A", 1, 2, 1, 1101}, {"A", 1, 1, 1, 101},
      {"B", 1, 1, 1, -1},  {"A", 2, 1, 2, 202}, {"A", 1, 2, 2, 1201}, {"B", 3, 2, 1, -3},
      {"A", 1, 1, 2, 201}, {"A", 3, 2, 1, 1103},
  };
  for (const auto& r : reads) {
    fetch(r.name, r.iper, r.run, r.lev);
    EXPECT_EQ(at(0), r.want) << r.name << " period " << r.iper << " run " << r.run << " level " << r.lev;
  }
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Where sample lengths weigh the samples, a time axis that cannot give them
// stops the run naming the file; runs whose samples all weigh 1 read on.
TEST_F(Fetch, ATimeAxisThatCannotWeighSamplesIsFatalWhereWeightsAreFormed) {
  const std::vector<std::vector<double>> bad = {{15, 15, 45}, {0, 0, 0}, {45, 15, 75}, {15, NAN, 75}};
  for (const auto& t : bad) {
    write(1, samples(t, [](int k) { return k; }));
    reader->close_all();
    try {
      fetch("V", 0, 1);
      ADD_FAILURE() << "no error for time values " << t[0] << " " << t[1] << " " << t[2];
    } catch (const Fatal& f) {
      ASSERT_EQ(f.lines.size(), 2u);
      EXPECT_NE(f.lines[1].find("*** Error: history file " + cat.slot(1).str() + ".nc: time value"), std::string::npos)
          << f.lines[1];
    }
  }
  write(2, samples({15, 15, 45}, [](int k) { return k; }), "HISTOBSA");
  fetch("V", 0, 2);
  EXPECT_DOUBLE_EQ(at(0), 2.0);  // (1 + 2 + 3) / 3
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// A netCDF-4 file may store its units as a string rather than as text: the
// fetch reads both alike.
TEST_F(Fetch, UnitsStoredAsAStringReadLikeText) {
  write(1, samples({15, 45}, [](int k) { return k; }, "V", "K"));
  fetch("V", 1, 1);
  const Units30 as_text = units;
  ASSERT_FALSE(as_text.blank());

  const std::string classic = slot_file(2) + ".classic";
  test::write_history(classic, samples({15, 45}, [](int k) { return k; }, "V", "K"));
  const std::string nc4 = slot_file(2);
  ASSERT_EQ(std::system(("nccopy -k nc4 '" + classic + "' '" + nc4 + "'").c_str()), 0);
  {
    test::NcBuilder f(nc4, test::NcBuilder::Existing{});
    const int vid = f.var_id("V");
    f.remove(vid, "units");
    f.strings(vid, "units", {"K"});
    f.close();
  }
  units = "before";
  fetch("V", 1, 2);
  EXPECT_TRUE(units == as_text) << units.view();
}

// Every fetch returns the description of the file it read: a file in the
// model's own form its title, model kind, levels (1000 x lev) and samples;
// a file read by its coordinates the levels and samples of the variable
// read, its periods calendar months. Each fetch replaces what the fetch
// before said; the files read add up.
TEST_F(Fetch, EveryFetchReturnsTheDescriptionOfTheFileItRead) {
  HistoryDesc own;
  own.title = "own form";
  own.levels = {0.2, 0.9925};
  own.times = {15, 45, 75};
  own.vars.push_back({"ORO", std::nullopt, [](int, int, int, int) { return 0.0; }, Shape::Fixed});
  own.vars.push_back({"T", "K", [](int, int, int k, int) { return 250.0 + k; }, Shape::Levels});
  own.vars.push_back({"TS", "K", [](int, int, int, int t) { return 270.0 + t; }});
  const std::string own_file = slot_file(1);
  test::write_history(own_file, own);
  HistoryDesc cf;
  cf.title = "by coordinates";
  cf.times = test::even_times(12, 0.0, 1.0);
  cf.time_units = "months since 2001-07-01";
  cf.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }, Shape::Fixed});
  cf.vars.push_back({"TS", "K", [](int, int, int, int t) { return 270.0 + t; }});
  const std::string cf_file = slot_file(2);
  test::write_history(cf_file, cf);
  test::add_regular_coordinates(cf_file);

  fetch("T", 2, 1, 2);
  EXPECT_TRUE(source.title == "own form");
  EXPECT_TRUE(source.model_kind == "CCM");
  EXPECT_EQ(source.level_values, (std::vector<double>{static_cast<double>(0.2f) * 1000.0,
                                                      static_cast<double>(0.9925f) * 1000.0}));
  EXPECT_EQ(source.sample_begin, (std::vector<double>{0, 30, 60}));
  EXPECT_EQ(source.sample_end, (std::vector<double>{30, 60, 90}));
  EXPECT_FALSE(source.calendar_periods);
  EXPECT_EQ(source.files, std::vector<std::string>{own_file});

  fetch("TS", 1, 2);
  EXPECT_TRUE(source.title == "by coordinates");
  EXPECT_TRUE(source.model_kind == "SRF");
  EXPECT_TRUE(source.level_values.empty());
  EXPECT_EQ(source.samples(), 12);
  EXPECT_TRUE(source.calendar_periods);
  EXPECT_EQ(source.files, (std::vector<std::string>{own_file, cf_file}));

  // A variable the file lacks: the file's own description, without samples.
  fetch("NOSUCH", 1, 2);
  EXPECT_TRUE(source.title == "by coordinates");
  EXPECT_EQ(source.samples(), 0);
  EXPECT_EQ(source.levels(), 1);
  EXPECT_TRUE(source.calendar_periods);

  fetch("TS", 3, 1);
  EXPECT_TRUE(source.title == "own form");
  EXPECT_EQ(source.levels(), 2);
  EXPECT_EQ(source.samples(), 3);
  EXPECT_FALSE(source.calendar_periods);
  EXPECT_EQ(source.files, (std::vector<std::string>{own_file, cf_file}));
}

}  // namespace
}  // namespace vantor
