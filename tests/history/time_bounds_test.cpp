// Time bounds: a file that names bounds for "time" weighs each sample by the
// length of its bounds; a file without keeps the midpoints between sample
// times; bounds that cannot weigh the samples stop the fetch naming file and
// variable.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "history/history_reader.h"
#include "history_rig.h"
#include "support/history_writer.h"
#include "support/nc_builder.h"
#include "text/fatal.h"

namespace vantor {
namespace {

using test::HistoryDesc;
using test::Shape;
using test::TimeBoundsDesc;

const std::vector<double> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Lengths of samples at times t bounded by the midpoints between neighbours,
// the first and last mirrored on their neighbour.
std::vector<double> midpoint_lengths(const std::vector<double>& t) {
  const std::size_t n = t.size();
  std::vector<double> len(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double lo = k == 0 ? 1.5 * t[0] - 0.5 * t[1] : 0.5 * (t[k - 1] + t[k]);
    const double hi = k + 1 == n ? 1.5 * t[n - 1] - 0.5 * t[n - 2] : 0.5 * (t[k] + t[k + 1]);
    len[k] = hi - lo;
  }
  return len;
}

// Samples (1..12) of period iper in a twelve-month file.
std::vector<int> samples_of(int iper, bool seasons) {
  if (iper == 0 || iper > 12) return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  if (!seasons) return {iper};
  return {iper == 1 ? 12 : iper - 1, iper, iper == 12 ? 1 : iper + 1};
}

double value_at(int t) { return std::pow(1.5, t); }  // sample t's value: no two alike

double weighted_mean(const std::vector<int>& samples, const std::vector<double>& w) {
  double num = 0, den = 0;
  for (int t : samples) {
    num += w[static_cast<std::size_t>(t - 1)] * value_at(t);
    den += w[static_cast<std::size_t>(t - 1)];
  }
  return num / den;
}

class TimeBounds : public test::FetchRig {
 protected:
  // A 96 x 48 land-surface file whose variable V holds value_at(t) at every point of sample t.
  static HistoryDesc monthly(bool with_bounds) {
    HistoryDesc d;
    d.times = test::monthly_times();
    d.time_units = "days since 2001-01-01 00:00:00";
    d.time_calendar = "365_day";
    if (with_bounds) d.time_bounds = TimeBoundsDesc{.values = test::contiguous_bounds(kMonthLengths)};
    d.vars.push_back({"LMASK", std::nullopt, [](int, int, int, int) { return 1.0; }, Shape::Fixed});
    d.vars.push_back({"V", "kg", [](int, int, int, int t) { return value_at(t); }});
    return d;
  }
  std::string write(int s, const HistoryDesc& d, const std::string& tail = "") {
    const std::string file = slot_file(s, tail);
    test::write_history(file, d);
    return file;
  }
  // The error lines of a fetch of V for period iper from run s; empty when it reads.
  std::string fetch_error(int s, int iper = 0) {
    try {
      fetch("V", iper, s);
    } catch (const Fatal& f) {
      return f.joined();
    }
    return {};
  }
};

// Every period, with seasons off and on: bounds weigh by their lengths (here
// the month lengths), a file without them by the midpoint spacing (January
// 29.5 days, the year 364), and the two differ wherever samples are mixed.
TEST_F(TimeBounds, EveryPeriodAndSeasonWindowWeighsByBoundsWhereTheFileHasThem) {
  write(1, monthly(true));
  write(2, monthly(false));
  const std::vector<double> mid = midpoint_lengths(test::monthly_times());
  EXPECT_EQ(mid[0], 29.5);
  double year = 0;
  for (double w : mid) year += w;
  EXPECT_EQ(year, 364.0);
  for (bool seasons : {false, true}) {
    cat.LSEAS3 = seasons ? 1 : 0;
    for (int iper = 0; iper <= 13; ++iper) {
      SCOPED_TRACE("period " + std::to_string(iper) + (seasons ? ", seasons" : ""));
      const auto samples = samples_of(iper, seasons);
      fetch("V", iper, 1);
      const double with_bounds = at(0);
      EXPECT_NEAR(with_bounds, weighted_mean(samples, kMonthLengths), 1e-12 * with_bounds);
      EXPECT_EQ(at(4607), with_bounds);
      fetch("V", iper, 2);
      const double without = at(0);
      EXPECT_NEAR(without, weighted_mean(samples, mid), 1e-12 * without);
      if (samples.size() > 1) {
        EXPECT_GT(std::fabs(with_bounds - without), 1e-6 * without);
      } else {
        EXPECT_EQ(with_bounds, value_at(samples[0]));
        EXPECT_EQ(without, value_at(samples[0]));
      }
    }
  }
}

// The description of the read holds the file's own bounds, gaps between
// samples included; the weights follow them, not the sample times.
TEST_F(TimeBounds, TheDescriptionHoldsTheBoundsAsStored) {
  struct Case {
    const char* what;
    std::vector<double> times, bounds;
    int type;
    bool unlimited;
    std::optional<std::string> units;  // of the bounds; "time" has "days since 2001-01-01"
  };
  const std::vector<Case> cases = {
      {"gaps, double", {5, 35, 40}, {0, 10, 20, 50, 50, 60}, NC_DOUBLE, false, std::nullopt},
      {"float, record time", {1.5, 2.5}, {0.25, 2, 2, 3.75}, NC_FLOAT, true, std::nullopt},
      {"same units as time", {15.5, 45}, {0, 31, 31, 59}, NC_DOUBLE, false, "days since 2001-01-01"},
      // The time values play no part: bounds weigh the samples even where the
      // midpoint rule could not.
      {"time values all zero", {0, 0, 0}, {0, 1, 1, 3, 3, 6}, NC_INT, false, std::nullopt},
      {"one sample", {15.5}, {0, 31}, NC_DOUBLE, false, std::nullopt},
  };
  int s = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryDesc d;
    d.times = c.times;
    d.unlimited_time = c.unlimited;
    d.time_units = "days since 2001-01-01";
    d.time_bounds = TimeBoundsDesc{.values = c.bounds, .type = c.type, .units = c.units};
    d.vars.push_back({"ORO", std::nullopt, [](int, int, int, int) { return 0.0; }, Shape::Fixed});
    d.vars.push_back({"V", "kg", [](int, int, int, int t) { return value_at(t); }});
    write(++s, d);
    fetch("V", 0, s);
    EXPECT_EQ(reader->files().current()->time_fault, "");
    ASSERT_EQ(source.samples(), static_cast<int>(c.times.size()));
    double num = 0, den = 0;
    for (std::size_t k = 0; k < c.times.size(); ++k) {
      EXPECT_EQ(source.sample_begin[k], c.bounds[2 * k]);
      EXPECT_EQ(source.sample_end[k], c.bounds[2 * k + 1]);
      const double w = c.bounds[2 * k + 1] - c.bounds[2 * k];
      num += w * value_at(static_cast<int>(k) + 1);
      den += w;
    }
    EXPECT_NEAR(at(0), num / den, 1e-12 * at(0));
  }
  // A netCDF-4 file may name its bounds, and give their units, as strings.
  HistoryDesc d = monthly(true);
  d.format = NC_NETCDF4;
  const std::string file = write(++s, d);
  {
    test::NcBuilder f(file, test::NcBuilder::Existing{});
    f.strings(f.var_id("time"), "bounds", {"time_bnds"});
    f.strings(f.var_id("time_bnds"), "units", {"days since 2001-01-01 00:00:00"});
    f.close();
  }
  fetch("V", 0, s);
  EXPECT_EQ(reader->files().current()->time_fault, "");
  EXPECT_NEAR(at(0), weighted_mean(samples_of(0, false), kMonthLengths), 1e-12 * at(0));
}

// Bounds that are there but cannot weigh the samples: the fault is found with
// the header and kept; every fetch that weighs samples stops naming the file
// and the variable, a monthly one too; runs whose samples all weigh 1 read on.
TEST_F(TimeBounds, UnusableBoundsStopTheFetchNamingFileAndVariable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> good = test::contiguous_bounds(kMonthLengths);
  auto with = [&](std::size_t at, double v) {
    std::vector<double> b = good;
    b[at] = v;
    return b;
  };
  auto put_int_att = [](const char* var, const char* name) {
    return [var, name](test::NcBuilder& f) { f.number(f.var_id(var), name, NC_INT, {1}); };
  };
  struct Case {
    const char* what;
    TimeBoundsDesc bounds;
    std::string fault;  // after "history file <name>: "
    std::function<void(test::NcBuilder&)> edit{};  // applied to the written file
  };
  const std::string tb = "variable \"time_bnds\" (time bounds)";
  const std::vector<Case> cases = {
      {"no such variable", {.name = "tb", .write_variable = false},
       "variable \"tb\" named by the \"bounds\" attribute of \"time\" is not in the file"},
      {"empty name", {.name = "", .write_variable = false},
       "variable \"\" named by the \"bounds\" attribute of \"time\" is not in the file"},
      {"one-dimensional", {.values = std::vector<double>(12, 1.0), .dims = {{"time", 0}}},
       tb + " is not of shape (time, 2)"},
      {"three bounds a sample", {.values = std::vector<double>(36, 1.0), .dims = {{"time", 0}, {"nv", 3}}},
       tb + " is not of shape (time, 2)"},
      {"bounds first", {.values = good, .dims = {{"nbnd", 2}, {"time", 0}}}, tb + " is not of shape (time, 2)"},
      {"over another dimension", {.values = good, .dims = {{"month", 12}, {"nbnd", 2}}},
       tb + " is not of shape (time, 2)"},
      {"three-dimensional", {.values = good, .dims = {{"time", 0}, {"nbnd", 2}, {"one", 1}}},
       tb + " is not of shape (time, 2)"},
      {"not a number", {.values = with(3, nan)}, tb + ": bound nan of sample 2 is not a finite number"},
      {"infinite", {.values = with(0, -inf)}, tb + ": bound -inf of sample 1 is not a finite number"},
      {"upper below lower", {.values = with(5, 31)}, tb + ": bounds 59 and 31 of sample 3 are not increasing"},
      {"no length", {.values = with(23, 334)}, tb + ": bounds 334 and 334 of sample 12 are not increasing"},
      {"other units", {.values = good, .units = "hours since 2001-01-01 00:00:00"},
       tb + " has units \"hours since 2001-01-01 00:00:00\", not those of \"time\" (\"days since 2001-01-01 "
            "00:00:00\")"},
      {"units not text", {.values = good}, tb + " has a \"units\" attribute that is not text",
       put_int_att("time_bnds", "units")},
      {"text values", {.type = NC_CHAR}, tb + ": " + nc_strerror(NC_ECHAR)},
      {"attribute not text", {.values = good}, "variable \"time\": its \"bounds\" attribute is not a variable name",
       put_int_att("time", "bounds")},
  };
  int s = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryDesc d = monthly(false);
    d.time_bounds = c.bounds;
    const std::string file = write(++s, d);
    if (c.edit) {
      test::NcBuilder f(file, test::NcBuilder::Existing{});
      c.edit(f);
      f.close();
    }
    const std::string line = "*** Error: history file " + file + ": " + c.fault;
    EXPECT_EQ(fetch_error(s), "\n" + line + "\n");
    ASSERT_NE(reader->files().current(), nullptr);
    EXPECT_EQ(reader->files().current()->time_fault, line);
    EXPECT_EQ(fetch_error(s, 3), "\n" + line + "\n");
  }
  // "time" without units and bounds with them do not agree either.
  HistoryDesc d = monthly(false);
  d.time_units.reset();
  d.time_bounds = TimeBoundsDesc{.values = good, .units = "days"};
  std::string file = write(++s, d);
  EXPECT_EQ(fetch_error(s), "\n*** Error: history file " + file + ": " + tb +
                                " has units \"days\", not those of \"time\" (none)\n");
  // Samples that all weigh 1.
  d = monthly(false);
  d.time_bounds = TimeBoundsDesc{.values = with(5, 31)};
  write(++s, d, "HISTOBSA");
  EXPECT_EQ(fetch_error(s), "");
  EXPECT_DOUBLE_EQ(at(0), weighted_mean(samples_of(0, false), std::vector<double>(12, 1.0)));
}

// CDO's yearmonmean weighs each month by its days in the file's calendar:
// the bounds-weighted annual mean agrees with it to single precision; the
// midpoint-weighted one of the same file without bounds does not.
TEST_F(TimeBounds, TheAnnualMeanWithBoundsIsCdosYearmonmean) {
  if (std::system("command -v cdo > /dev/null 2>&1") != 0) GTEST_SKIP() << "cdo is not installed";
  HistoryDesc d = monthly(true);
  // Values that differ from point to point and month to month.
  d.vars.back().value = [](int i, int j, int, int t) {
    return 280.0 + 0.1 * i - 0.3 * j + 12.0 * std::sin(0.5236 * t + 0.05 * j) + 0.7 * t;
  };
  const std::string file = write(1, d);
  d.time_bounds.reset();
  write(2, d);
  const std::string out = dir.file("yearmonmean.nc");
  const std::string cmd = "cdo -s -O yearmonmean '" + file + "' '" + out + "' > '" + dir.file("cdo.log") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  int ncid = 0, vid = 0;
  ASSERT_EQ(nc_open(out.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
  std::vector<double> cdo(4608);
  ASSERT_EQ(nc_inq_varid(ncid, "V", &vid), NC_NOERR);
  ASSERT_EQ(nc_get_var_double(ncid, vid, cdo.data()), NC_NOERR);
  nc_close(ncid);

  fetch("V", 0, 1);
  std::vector<double> bounds(4608);
  for (int p = 0; p < 4608; ++p) bounds[static_cast<std::size_t>(p)] = at(p);
  fetch("V", 0, 2);
  double with_bounds = 0, without = 0;
  for (std::size_t p = 0; p < 4608; ++p) {
    with_bounds = std::max(with_bounds, std::fabs(bounds[p] - cdo[p]));
    without = std::max(without, std::fabs(at(static_cast<int>(p)) - cdo[p]));
  }
  // CDO's single-precision result: within a few units in the last place of a
  // float near 300 (3e-5 each; measured 2.3e-5). The midpoints are 0.024 off.
  EXPECT_LT(with_bounds, 1e-4);
  EXPECT_GT(without, 1e-2);
}

}  // namespace
}  // namespace vantor
