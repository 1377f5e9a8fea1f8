// Time coordinates read by their units and calendar: dates per calendar, calendar months and years
// as units, sample lengths from bounds or midpoints, months of the year, the period helpers and the
// faults of unreadable units and unknown calendars; a few cases checked against cdo.
#include "history/cf_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantor {
namespace {

TimeAxis decode(const std::vector<double>& values, std::optional<std::string> units,
                std::optional<std::string> calendar = std::nullopt, const std::vector<double>& bounds = {}) {
  TimeCoordinate c;
  c.values = values;
  c.units = std::move(units);
  c.calendar = std::move(calendar);
  c.bounds = bounds;
  return decode_time_axis(c);
}

std::vector<std::string> dates(const TimeAxis& a) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < a.size(); ++k) out.push_back(format_date(a.year[k], a.month[k], a.day[k]));
  return out;
}

std::vector<double> lengths(const TimeAxis& a) {
  std::vector<double> out;
  for (std::size_t k = 0; k < a.size(); ++k) out.push_back(a.length(k));
  return out;
}

std::vector<int> months(const TimeAxis& a) { return {a.month.begin(), a.month.end()}; }

// The date a decoder must give one time value.
struct DateCase {
  const char* calendar;  // nullptr: no attribute
  const char* units;
  double value;
  const char* date;
};

TEST(CfTimeDates, KnownDatesInEveryCalendar) {
  const DateCase cases[] = {
      // The same reference date in every name a calendar goes by, and with no attribute.
      {nullptr, "days since 1850-01-01", 0, "1850-01-01"},
      {"standard", "days since 1850-01-01", 0, "1850-01-01"},
      {"gregorian", "days since 1850-01-01", 0, "1850-01-01"},
      {"proleptic_gregorian", "days since 1850-01-01", 0, "1850-01-01"},
      {"julian", "days since 1850-01-01", 0, "1850-01-01"},
      {"noleap", "days since 1850-01-01", 0, "1850-01-01"},
      {"365_day", "days since 1850-01-01", 0, "1850-01-01"},
      {"all_leap", "days since 1850-01-01", 0, "1850-01-01"},
      {"366_day", "days since 1850-01-01", 0, "1850-01-01"},
      {"360_day", "days since 1850-01-01", 0, "1850-01-01"},
      // 29 February 2000 where the calendar has it.
      {nullptr, "days since 2000-01-01", 59, "2000-02-29"},
      {"standard", "days since 2000-01-01", 59, "2000-02-29"},
      {"proleptic_gregorian", "days since 2000-01-01", 59, "2000-02-29"},
      {"julian", "days since 2000-01-01", 59, "2000-02-29"},
      {"all_leap", "days since 2000-01-01", 59, "2000-02-29"},
      {"noleap", "days since 2000-01-01", 59, "2000-03-01"},
      {"360_day", "days since 2000-01-01", 59, "2000-02-30"},
      // 1900 is a leap year only in the julian and all_leap calendars.
      {"julian", "days since 1900-01-01", 59, "1900-02-29"},
      {"standard", "days since 1900-01-01", 59, "1900-03-01"},
      {"proleptic_gregorian", "days since 1900-01-01", 59, "1900-03-01"},
      {"all_leap", "days since 1901-01-01", 59, "1901-02-29"},
      {"all_leap", "days since 1901-01-01", 366, "1902-01-01"},
      {"standard", "days since 1900-01-01", 36524, "2000-01-01"},
      {"julian", "days since 1900-01-01", 36524, "1999-12-31"},
      // Months of 30 days.
      {"360_day", "days since 2000-01-01", 30, "2000-02-01"},
      {"360_day", "days since 2000-01-01", 359, "2000-12-30"},
      {"360_day", "days since 2000-01-01", 360, "2001-01-01"},
      // The switch from the Julian to the Gregorian calendar: ten dates missing.
      {"standard", "days since 1582-10-04", 1, "1582-10-15"},
      {"standard", "days since 1582-10-15", -1, "1582-10-04"},
      {"standard", "days since 1582-10-04", 59, "1582-12-12"},
      {"proleptic_gregorian", "days since 1582-10-04", 1, "1582-10-05"},
      {"julian", "days since 1582-10-04", 1, "1582-10-05"},
      // Before the switch the standard calendar is Julian.
      {"standard", "days since 1500-01-01", 59, "1500-02-29"},
      {"proleptic_gregorian", "days since 1500-01-01", 59, "1500-03-01"},
      // Year 0 and negative years where the calendar has them.
      {"proleptic_gregorian", "days since 0000-01-01", 59, "0000-02-29"},
      {"proleptic_gregorian", "days since 0000-01-01", -1, "-0001-12-31"},
      {"noleap", "days since 0-1-1", -1, "-0001-12-31"},
      {"360_day", "days since 0000-01-01", -1, "-0001-12-30"},
      {"noleap", "days since -100-03-01", 0, "-0100-03-01"},
      {"julian", "days since 0000-01-01", 59, "0000-02-29"},
      // Units, reference forms, time of day and zone.
      {"standard", "days since 2000-1-1", 31, "2000-02-01"},
      {"standard", "DAYS SINCE 2000-01-01", 31, "2000-02-01"},
      {"standard", "day since 2000-01-01 00:00:00", 31, "2000-02-01"},
      {"standard", "d since 2000-01-01", 31, "2000-02-01"},
      {"standard", "hours since 2000-01-01 12:00", 36, "2000-01-03"},
      {"standard", "hours since 2000-01-01 12:00", 35.9, "2000-01-02"},
      {"standard", "hours since 1900-01-01 00:00:00.0", 24 * 59, "1900-03-01"},
      {"standard", "minutes since 2000-01-01 00:10", 1430, "2000-01-02"},
      {"standard", "hours since 2000-01-01 00:06", 23.9, "2000-01-02"},  // midnight, a rounding error short
      {"standard", "seconds since 2000-01-01T23:59:59Z", 1, "2000-01-02"},
      {"standard", "seconds since 2000-01-01T23:59:59Z", 0.5, "2000-01-01"},
      {"standard", "seconds since 2000-01-01 23:59:59 UTC", 1, "2000-01-02"},
      {"standard", "hours since 1989-12-31 18:00:00 -6", 0, "1990-01-01"},
      {"standard", "hours since 1989-12-31 18:00:00 -6:00", 0, "1990-01-01"},
      {"standard", "hours since 1990-01-01 03:00 +0530", 0, "1989-12-31"},
      {"standard", "hours since 1990-01-01 -6", 0, "1990-01-01"},
      {"standard", "hours since 1990-01-01 -6", 18, "1990-01-02"},
      {"standard", "  days since 2000-01-01  ", 1, "2000-01-02"},
  };
  for (const DateCase& c : cases) {
    const auto cal = c.calendar ? std::optional<std::string>(c.calendar) : std::nullopt;
    const TimeAxis a = decode({c.value}, c.units, cal);
    SCOPED_TRACE(std::string(c.calendar ? c.calendar : "(none)") + " / " + c.units + " / " + std::to_string(c.value));
    ASSERT_EQ(a.fault, "");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(dates(a)[0], c.date);
  }
}

// The calendar after decoding: names in any case, padded or NUL-ended, and none at all.
TEST(CfTimeDates, CalendarNames) {
  const std::pair<std::optional<std::string>, Calendar> cases[] = {
      {std::nullopt, Calendar::standard},
      {"", Calendar::standard},
      {"Gregorian", Calendar::standard},
      {" NOLEAP ", Calendar::noleap},
      {std::string("365_day\0", 8), Calendar::noleap},
      {"proleptic_gregorian", Calendar::proleptic_gregorian},
      {"Julian", Calendar::julian},
      {"366_DAY", Calendar::all_leap},
      {"360_day", Calendar::day360},
  };
  for (const auto& [name, want] : cases) {
    const CalendarRead r = read_calendar(name);
    EXPECT_EQ(r.fault, "") << name.value_or("(none)");
    EXPECT_EQ(r.calendar, want) << name.value_or("(none)");
    EXPECT_EQ(read_calendar(std::string(calendar_name(want))).calendar, want);
  }
}

// The day after y-m-d by the calendar's own rules, written out independently of the decoder.
void next_day(const char* cal, std::int64_t& y, int& m, int& d) {
  const std::string c = cal;
  int len = 0;
  if (c == "360_day") {
    len = 30;
  } else {
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = false;
    if (c == "all_leap") leap = true;
    if (c == "julian" || (c == "standard" && y < 1582)) leap = y % 4 == 0;
    if (c == "proleptic_gregorian" || (c == "standard" && y >= 1582))
      leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    len = kLen[m - 1] + (m == 2 && leap ? 1 : 0);
  }
  if (c == "standard" && y == 1582 && m == 10 && d == 4) {
    d = 15;
    return;
  }
  if (++d > len) {
    d = 1;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
}

// Over thousands of years, consecutive day counts give consecutive dates in every calendar,
// and a day's count comes back from its date.
TEST(CfTimeDates, ConsecutiveDaysAreConsecutiveDates) {
  struct Span {
    const char* calendar;
    const char* units;
    std::int64_t year;
  };
  const Span spans[] = {
      {"standard", "days since 1201-01-01", 1201},
      {"julian", "days since 0000-01-01", 0},
      {"proleptic_gregorian", "days since -401-01-01", -401},
      {"noleap", "days since -401-01-01", -401},
      {"all_leap", "days since -401-01-01", -401},
      {"360_day", "days since -401-01-01", -401},
  };
  const int n = 365 * 1000;  // across 1582 and 2000, or across year 0 and a 400-year rule
  std::vector<double> values(n);
  std::iota(values.begin(), values.end(), 0.0);
  for (const Span& s : spans) {
    SCOPED_TRACE(s.calendar);
    const TimeAxis a = decode(values, s.units, s.calendar);
    ASSERT_EQ(a.fault, "");
    std::int64_t y = s.year;
    int m = 1, d = 1;
    for (int k = 0; k < n; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (a.year[i] != y || a.month[i] != m || a.day[i] != d) {
        FAIL() << "day " << k << ": " << format_date(a.year[i], a.month[i], a.day[i]) << ", want "
               << format_date(y, m, d);
      }
      next_day(s.calendar, y, m, d);
    }
    // Back from a date: the offset of a reference date is the count of days to it.
    const std::string later = std::string("days since ") + format_date(a.year[n - 1], a.month[n - 1], a.day[n - 1]);
    const TimeAxis b = decode({-static_cast<double>(n - 1)}, later, s.calendar);
    ASSERT_EQ(b.fault, "") << later;
    EXPECT_EQ(dates(b)[0], format_date(s.year, 1, 1)) << later;
  }
}

// "months since" and "years since" count calendar months and years from the reference date.
TEST(CfTimeCalendarSteps, MonthsAndYearsSince) {
  EXPECT_EQ(dates(decode({0, 1, 2, 3, 4, 5, 6}, "months since 2000-07-15")),
            (std::vector<std::string>{"2000-07-15", "2000-08-15", "2000-09-15", "2000-10-15", "2000-11-15",
                                      "2000-12-15", "2001-01-15"}));
  // The last day of a shorter month.
  EXPECT_EQ(dates(decode({1, 2, 13}, "months since 2000-01-31")),
            (std::vector<std::string>{"2000-02-29", "2000-03-31", "2001-02-28"}));
  EXPECT_EQ(dates(decode({1}, "months since 2000-01-31", "noleap")), std::vector<std::string>{"2000-02-28"});
  EXPECT_EQ(dates(decode({1}, "months since 2000-01-30", "360_day")), std::vector<std::string>{"2000-02-30"});
  EXPECT_EQ(dates(decode({-13, -1}, "month since 2000-03-15")), (std::vector<std::string>{"1999-02-15", "2000-02-15"}));
  EXPECT_EQ(dates(decode({0, 1, 2, 150}, "years since 1850-01-01", "noleap")),
            (std::vector<std::string>{"1850-01-01", "1851-01-01", "1852-01-01", "2000-01-01"}));
  EXPECT_EQ(dates(decode({1, 4}, "years since 2000-02-29")), (std::vector<std::string>{"2001-02-28", "2004-02-29"}));
  // A fraction of a month is that fraction of the month that follows.
  const TimeAxis half = decode({0.5, 1.5}, "months since 2000-02-01");
  EXPECT_EQ(dates(half), (std::vector<std::string>{"2000-02-15", "2000-03-16"}));
  EXPECT_DOUBLE_EQ(half.beg[1], 0.5 * (14.5 + (29 + 15.5)));  // midpoint of the two days counts

  // Bounds a month apart weigh each month by its days in the calendar; a year by its days.
  const std::vector<double> b3 = {0, 1, 1, 2, 2, 3};
  EXPECT_EQ(lengths(decode({0.5, 1.5, 2.5}, "months since 2000-01-01", "standard", b3)),
            (std::vector<double>{31, 29, 31}));
  EXPECT_EQ(lengths(decode({0.5, 1.5, 2.5}, "months since 2001-01-01", "standard", b3)),
            (std::vector<double>{31, 28, 31}));
  EXPECT_EQ(lengths(decode({0.5, 1.5, 2.5}, "months since 2000-01-01", "noleap", b3)),
            (std::vector<double>{31, 28, 31}));
  EXPECT_EQ(lengths(decode({0.5, 1.5, 2.5}, "months since 2000-01-01", "360_day", b3)),
            (std::vector<double>{30, 30, 30}));
  EXPECT_EQ(lengths(decode({0.5, 1.5}, "years since 1999-01-01", "standard", {0, 1, 1, 2})),
            (std::vector<double>{365, 366}));
  EXPECT_EQ(months(decode({0.5, 1.5, 2.5}, "months since 2000-01-01", "standard", b3)), (std::vector<int>{1, 2, 3}));
}

// Twelve months a month apart add up to the calendar's year, in every calendar and year.
TEST(CfTimeCalendarSteps, MonthBoundsAddUpToTheYear) {
  struct YearCase {
    const char* calendar;
    int year;
    double days;
  };
  const YearCase cases[] = {
      {"standard", 1900, 365},
      {"standard", 2000, 366},
      {"standard", 1500, 366},
      {"standard", 1582, 355},
      {"julian", 1900, 366},
      {"proleptic_gregorian", 1900, 365},
      {"proleptic_gregorian", 2000, 366},
      {"noleap", 2000, 365},
      {"all_leap", 1900, 366},
      {"360_day", 2000, 360},
  };
  std::vector<double> values, bounds;
  for (int k = 0; k < 12; ++k) {
    values.push_back(k + 0.5);
    bounds.push_back(k);
    bounds.push_back(k + 1);
  }
  for (const YearCase& c : cases) {
    const std::string units = "months since " + std::to_string(c.year) + "-01-01";
    const TimeAxis a = decode(values, units, c.calendar, bounds);
    ASSERT_EQ(a.fault, "") << c.calendar << " " << c.year;
    const std::vector<double> len = lengths(a);
    EXPECT_EQ(std::accumulate(len.begin(), len.end(), 0.0), c.days) << c.calendar << " " << c.year;
    EXPECT_EQ(months(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << c.calendar << " " << c.year;
  }
}

// Hours make fractions of days: lengths by the midpoint rule, in days.
TEST(CfTimeLengths, HoursGiveFractionalDays) {
  const TimeAxis a = decode({6, 18, 30, 42}, "hours since 2000-02-28 00:00:00");
  ASSERT_EQ(a.fault, "");
  EXPECT_EQ(dates(a), (std::vector<std::string>{"2000-02-28", "2000-02-28", "2000-02-29", "2000-02-29"}));
  EXPECT_EQ(a.beg, (std::vector<double>{0.0, 0.5, 1.0, 1.5}));
  EXPECT_EQ(a.end, (std::vector<double>{0.5, 1.0, 1.5, 2.0}));
  // A lone sample spans one day, whatever the unit.
  const TimeAxis one = decode({7200}, "seconds since 2000-01-01");
  EXPECT_EQ(one.beg, std::vector<double>{7200.0 / 86400 - 0.5});
  EXPECT_DOUBLE_EQ(one.length(0), 1.0);
  // Uneven spacing: the midpoints between neighbours, the ends mirrored.
  const TimeAxis uneven = decode({15.5, 45, 74.5}, "days since 2001-01-01", "noleap");
  EXPECT_EQ(lengths(uneven), (std::vector<double>{29.5, 29.5, 29.5}));
  EXPECT_EQ(uneven.beg[0], 0.75);
}

// Bounds and mid-month times of `n` months from year y, month m, in the standard calendar:
// days since 1990-01-01.
struct MonthlySeries {
  std::vector<double> times, bounds, ends;
};
MonthlySeries monthly(int y, int m, int n) {
  MonthlySeries s;
  double t = 0;
  for (int yy = 1990; yy < y; ++yy) t += (yy % 4 == 0 ? 366 : 365);
  for (int mm = 1; mm < m; ++mm) t += month_length(Calendar::standard, y, mm);
  for (int k = 0; k < n; ++k) {
    const int len = month_length(Calendar::standard, y, m);
    s.bounds.push_back(t);
    s.bounds.push_back(t + len);
    s.times.push_back(t + 0.5 * len);
    s.ends.push_back(t + len);
    t += len;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  return s;
}

// A monthly series from July: each sample in its month, periods by calendar month and season.
TEST(CfTimeMonths, MonthlySeriesFromJuly) {
  const MonthlySeries s = monthly(1990, 7, 18);
  const std::vector<int> want = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const TimeAxis with = decode(s.times, "days since 1990-01-01", std::nullopt, s.bounds);
  const TimeAxis without = decode(s.times, "days since 1990-01-01");
  // Stamped at the end of each month (the first instant of the next): the bounds still place
  // each sample in its month.
  const TimeAxis end_stamped = decode(s.ends, "days since 1990-01-01", std::nullopt, s.bounds);
  for (const TimeAxis* a : {&with, &without, &end_stamped}) {
    ASSERT_EQ(a->fault, "");
    EXPECT_EQ(months(*a), want);
    EXPECT_EQ(a->year.front(), 1990);
    EXPECT_EQ(a->year[6], 1991);
    EXPECT_EQ(samples_in_month(*a, 1), (std::vector<std::size_t>{6}));
    EXPECT_EQ(samples_in_month(*a, 7), (std::vector<std::size_t>{0, 12}));
    EXPECT_EQ(samples_in_season(*a, 1), (std::vector<std::size_t>{5, 6, 7, 17}));
    EXPECT_EQ(samples_in_season(*a, 7), (std::vector<std::size_t>{0, 1, 11, 12, 13}));
    EXPECT_EQ(samples_in_season(*a, 12), (std::vector<std::size_t>{4, 5, 6, 16, 17}));
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(month_without_sample(*a, m), "") << m;
  }
  EXPECT_EQ(lengths(with),
            (std::vector<double>{31, 31, 30, 31, 30, 31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}));
  EXPECT_EQ(with.day[0], 16);  // the middle of July 1990: 16.5 days after its first
  EXPECT_EQ(season_months(1), (std::array<int, 3>{12, 1, 2}));
  EXPECT_EQ(season_months(12), (std::array<int, 3>{11, 12, 1}));
}

// Means over more than a month, by their bounds: a year stamped in July, seasons stamped in their
// middle month. They belong to no calendar month (asking one says why); every sample still counts
// in period 0 and in a window of years. Monthly bounds and midpoint lengths keep their months.
TEST(CfTimeMonths, SamplesLongerThanAMonthBelongToNoMonth) {
  struct Case {
    const char* what;
    std::vector<double> times, bounds;
    std::vector<int> months;
    std::size_t in_2001;
  };
  const std::vector<Case> cases = {
      {"annual means", {181.5, 546.5}, {0, 365, 365, 730}, {0, 0}, 1},
      {"seasonal means", {45, 136}, {0, 90, 90, 181}, {0, 0}, 2},
      {"monthly means", {15.5, 45}, {0, 31, 31, 59}, {1, 2}, 2},
      {"a month and a year", {15.5, 212.5}, {0, 31, 31, 396}, {1, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TimeAxis a = decode(c.times, "days since 2001-01-01", "noleap", c.bounds);
    ASSERT_EQ(a.fault, "");
    EXPECT_EQ(months(a), c.months);
    EXPECT_EQ(period_samples(a, 0, false, std::nullopt).size(), c.times.size());
    EXPECT_EQ(period_samples(a, 0, false, std::make_pair(2001, 2001)).size(), c.in_2001);
  }
  const TimeAxis annual = decode({181.5, 546.5}, "days since 2001-01-01", "noleap", {0, 365, 365, 730});
  EXPECT_EQ(period_samples(annual, 7, false, std::nullopt), std::vector<std::size_t>{});
  EXPECT_EQ(no_sample_of_month(annual, 7, std::nullopt),
            "no sample of July: sample 1 spans 365 days, more than a month, and belongs to no calendar month "
            "(period 0 reads every sample)");
  // Without bounds a gap between samples makes long midpoint lengths, not long samples.
  const TimeAxis gappy = decode({15.5, 197.5}, "days since 2001-01-01", "noleap");
  EXPECT_EQ(months(gappy), (std::vector<int>{1, 7}));
  EXPECT_EQ(no_sample_of_month(gappy, 3, std::nullopt), "no sample of March");
}

// A run stored a month a file, each file's one sample stamped on the first of its month without
// bounds: that sample spans its calendar month (its length weighs it); otherwise a lone sample spans
// one day around its time.
TEST(CfTimeLengths, ALoneSampleOfAMonthAFileRunSpansItsMonth) {
  struct Case {
    const char* calendar;
    const char* units;
    double value;
    double beg, end;
    int month;
  };
  const std::vector<Case> cases = {
      {"standard", "days since 2000-01-01", 31, 31, 60, 2},              // February 2000: 29 days
      {"noleap", "days since 2000-01-01", 31, 31, 59, 2},                // 28 days
      {"360_day", "days since 2000-01-01", 30, 30, 60, 2},               // 30 days
      {"standard", "hours since 1979-01-01 00:00:00", 744, 31, 59, 2},   // 1979-02-01
      {"proleptic_gregorian", "days since 2000-12-01", 0, 0, 31, 12},    // December
      {"standard", "days since 2000-01-01", 45.5, 31, 60, 2},            // stamped mid-month
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.calendar) + " " + c.units);
    TimeCoordinate coord;
    const std::vector<double> v{c.value};
    coord.values = v;
    coord.units = c.units;
    coord.calendar = c.calendar;
    coord.lone_sample_spans_month = true;
    const TimeAxis a = decode_time_axis(coord);
    ASSERT_EQ(a.fault, "");
    EXPECT_DOUBLE_EQ(a.beg[0], c.beg);
    EXPECT_DOUBLE_EQ(a.end[0], c.end);
    EXPECT_EQ(a.month[0], c.month);
    coord.lone_sample_spans_month = false;
    EXPECT_DOUBLE_EQ(decode_time_axis(coord).length(0), 1.0);
  }
}

// A series with months missing: those months have no sample and say so; the neighbours of the
// gap reach to the midpoints across it.
TEST(CfTimeMonths, GappySeries) {
  const TimeAxis a = decode({15.5, 45, 135.5, 166, 349.5}, "days since 2001-01-01", "noleap");
  ASSERT_EQ(a.fault, "");
  EXPECT_EQ(months(a), (std::vector<int>{1, 2, 5, 6, 12}));
  EXPECT_EQ(month_without_sample(a, 3), "no sample of March");
  EXPECT_EQ(month_without_sample(a, 11), "no sample of November");
  EXPECT_EQ(month_without_sample(a, 2), "");
  EXPECT_EQ(samples_in_month(a, 3), std::vector<std::size_t>{});
  EXPECT_EQ(samples_in_season(a, 3), (std::vector<std::size_t>{1}));
  EXPECT_EQ(samples_in_season(a, 1), (std::vector<std::size_t>{0, 1, 4}));
  EXPECT_EQ(a.end[1], 0.5 * (45 + 135.5));
  EXPECT_EQ(a.beg[2], 0.5 * (45 + 135.5));
}

// A time-like axis of values 1..12 without a reference date counts months of the year.
TEST(CfTimeMonths, MonthOfYearAxis) {
  std::vector<double> twelve(12);
  std::iota(twelve.begin(), twelve.end(), 1.0);
  for (const std::optional<std::string>& units :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("month"),
        std::optional<std::string>("1")}) {
    const TimeAxis a = decode(twelve, units);
    ASSERT_EQ(a.fault, "") << units.value_or("(none)");
    EXPECT_TRUE(a.month_of_year);
    EXPECT_EQ(months(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(lengths(a), (std::vector<double>{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}));
    EXPECT_EQ(a.beg[2], 59);
    EXPECT_EQ(a.year[0], 0);
    EXPECT_EQ(a.day[0], 0);
  }
  EXPECT_EQ(lengths(decode({1, 2, 3}, std::nullopt, "360_day")), (std::vector<double>{30, 30, 30}));
  EXPECT_EQ(lengths(decode({2}, std::nullopt, "all_leap")), std::vector<double>{29});
  // A season of a climatology, in any order.
  const TimeAxis djf = decode({12, 1, 2}, std::nullopt);
  EXPECT_EQ(months(djf), (std::vector<int>{12, 1, 2}));
  EXPECT_EQ(samples_in_season(djf, 1), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(month_without_sample(djf, 7), "no sample of July");
  // Not months: a value outside 1..12 or a fraction, or units of another step of time.
  EXPECT_EQ(decode({1, 13}, std::nullopt).fault,
            "time units (none) have no reference date (\"<unit> since <date>\"), and time value 13 of sample 2 is "
            "not a month of the year 1..12");
  EXPECT_NE(decode({1.5}, "month").fault, "");
  EXPECT_EQ(decode({1, 2, 3}, "days").fault, "time units \"days\": not of the form \"<unit> since <date>\"");
}

// What cannot be read is returned as a fault that names it; nothing throws.
TEST(CfTimeFaults, UnitsAndCalendarsNamedInTheFault) {
  struct FaultCase {
    const char* calendar;
    const char* units;
    std::vector<double> values;
    std::vector<double> bounds;
    std::string fault;
  };
  const std::string known =
      " (known: standard, gregorian, proleptic_gregorian, julian, noleap, 365_day, all_leap, 366_day, 360_day)";
  const FaultCase cases[] = {
      {"mayan", "days since 2000-01-01", {0}, {}, "unknown calendar \"mayan\"" + known},
      {"none", "days since 2000-01-01", {0}, {}, "unknown calendar \"none\"" + known},
      {"noleap ish", "days since 2000-01-01", {0}, {}, "unknown calendar \"noleap ish\"" + known},
      {" Mayan ", "days since 2000-01-01", {0}, {}, "unknown calendar \"Mayan\"" + known},
      {nullptr,
       "fortnights since 2000-01-01",
       {0},
       {},
       "time units \"fortnights since 2000-01-01\": \"fortnights\" is not a unit of time (days, hours, minutes, "
       "seconds, months or years)"},
      {nullptr,
       "days after 2000-01-01",
       {0},
       {},
       "time units \"days after 2000-01-01\": not of the form \"<unit> since <date>\""},
      {nullptr, "days since", {0}, {}, "time units \"days since\": not of the form \"<unit> since <date>\""},
      {nullptr,
       "days since yesterday",
       {0},
       {},
       "time units \"days since yesterday\": no reference date Y-M-D after \"since\""},
      {nullptr, "days since 2000-13-01", {0}, {}, "time units \"days since 2000-13-01\": month 13 is not 1..12"},
      {nullptr,
       "days since 2001-02-29",
       {0},
       {},
       "time units \"days since 2001-02-29\": 2001-02-29 is not a date of the standard calendar"},
      {"noleap",
       "days since 2000-02-29",
       {0},
       {},
       "time units \"days since 2000-02-29\": 2000-02-29 is not a date of the noleap calendar"},
      {"360_day",
       "days since 2000-02-31",
       {0},
       {},
       "time units \"days since 2000-02-31\": 2000-02-31 is not a date of the 360_day calendar"},
      {"standard",
       "days since 1582-10-10",
       {0},
       {},
       "time units \"days since 1582-10-10\": 1582-10-10 is not a date of the standard calendar (1582-10-15 "
       "follows 1582-10-04)"},
      {"julian",
       "days since -10-01-01",
       {0},
       {},
       "time units \"days since -10-01-01\": the julian calendar has no negative years"},
      {nullptr,
       "days since 2000-01-01 25:00:00",
       {0},
       {},
       "time units \"days since 2000-01-01 25:00:00\": time of day 25:00:00 is not a time from 0:0:0 to 23:59:59"},
      {nullptr,
       "days since 2000-01-01 00:00:60",
       {0},
       {},
       "time units \"days since 2000-01-01 00:00:60\": time of day 00:00:60 is not a time from 0:0:0 to 23:59:59"},
      {nullptr,
       "days since 2000-01-01T",
       {0},
       {},
       "time units \"days since 2000-01-01T\": no time of day h:m after \"T\""},
      {nullptr,
       "days since 2000-01-01 00:00:00 PST",
       {0},
       {},
       "time units \"days since 2000-01-01 00:00:00 PST\": \"PST\" is not a time of day or zone"},
      {nullptr,
       "days since 2000-01-015",
       {0},
       {},
       "time units \"days since 2000-01-015\": no reference date Y-M-D after \"since\""},
      {nullptr,
       "",
       {0},
       {},
       "time units \"\" have no reference date (\"<unit> since <date>\"), and time value 0 of sample 1 is not a "
       "month of the year 1..12"},
      // Values and bounds.
      {nullptr, "days since 2000-01-01", {0, NAN}, {}, "time value nan of sample 2 is not a finite number"},
      {nullptr,
       "days since 2000-01-01",
       {0, 31, 31},
       {},
       "time values 31 and 31 of samples 2 and 3 are not increasing"},
      {nullptr,
       "days since 2000-01-01",
       {0, 1e300},
       {},
       "time value 1e+300 of sample 2 is beyond the calendar (time units \"days since 2000-01-01\")"},
      {nullptr,
       "months since 2000-01-01",
       {0, 1e12},
       {},
       "time value 1e+12 of sample 2 is beyond the calendar (time units \"months since 2000-01-01\")"},
      {nullptr,
       "days since 2000-01-01",
       {15, 45},
       {0, 31},
       "time bounds hold 2 numbers, not two for each of 2 samples"},
      {nullptr,
       "days since 2000-01-01",
       {15, 45},
       {0, 31, 59, 31},
       "time bounds: bounds 59 and 31 of sample 2 are not increasing"},
      {nullptr,
       "days since 2000-01-01",
       {15, 45},
       {31, 59, 0, 31},
       "time value 15 of sample 1 lies outside its bounds 31 and 59"},
      {"julian",
       "days since 0000-01-01",
       {-1},
       {},
       "time value -1 of sample 1 falls in year -1, before the julian calendar begins (time units \"days since "
       "0000-01-01\")"},
      {"standard",
       "days since 0000-01-01",
       {0},
       {-2, -1},
       "the middle of time bounds -2 and -1 of sample 1 falls in year -1, before the standard calendar begins (time "
       "units \"days since 0000-01-01\")"},
  };
  for (const FaultCase& c : cases) {
    const auto cal = c.calendar ? std::optional<std::string>(c.calendar) : std::nullopt;
    TimeAxis a;
    EXPECT_NO_THROW(a = decode(c.values, c.units, cal, c.bounds)) << c.units;
    EXPECT_EQ(a.fault, c.fault) << c.units;
    EXPECT_EQ(a.size(), 0u) << c.units;
    EXPECT_TRUE(a.beg.empty() && a.end.empty() && a.year.empty() && a.day.empty()) << c.units;
  }
  // The same reference dates are good in calendars that have them.
  EXPECT_EQ(decode({0}, "days since 1582-10-10", "proleptic_gregorian").fault, "");
  EXPECT_EQ(decode({0}, "days since 2000-02-30", "360_day").fault, "");
  EXPECT_EQ(decode({0}, "days since -10-01-01", "noleap").fault, "");
  EXPECT_EQ(decode({-1}, "days since 0000-01-01", "noleap").fault, "");
  EXPECT_EQ(decode({}, "days since 2000-01-01").fault, "no time samples");
}

// --- Cross-checks against cdo on files written here --------------------------------------

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// The dates cdo shows for a file whose time axis has `values`, `units` and `calendar`.
std::vector<std::string> cdo_dates(const test::TempDir& dir, const std::vector<double>& values,
                                   const std::string& units, const std::string& calendar) {
  std::ostringstream cdl;
  cdl << "netcdf t {\ndimensions: time = UNLIMITED ; lon = 1 ; lat = 1 ;\nvariables:\n"
      << "  double time(time) ; time:units = \"" << units << "\" ; time:calendar = \"" << calendar << "\" ;\n"
      << "  double lon(lon) ; lon:units = \"degrees_east\" ;\n  double lat(lat) ; lat:units = \"degrees_north\" ;\n"
      << "  float x(time, lat, lon) ;\ndata:\n  lon = 0 ;\n  lat = 0 ;\n  time = ";
  for (std::size_t k = 0; k < values.size(); ++k) cdl << (k ? ", " : "") << values[k];
  cdl << " ;\n  x = ";
  for (std::size_t k = 0; k < values.size(); ++k) cdl << (k ? ", " : "") << k;
  cdl << " ;\n}\n";
  const std::string cdl_file = dir.file("t.cdl"), nc = dir.file("t.nc"), out = dir.file("dates.txt");
  std::ofstream(cdl_file) << cdl.str();
  if (std::system(("ncgen -o '" + nc + "' '" + cdl_file + "'").c_str()) != 0) return {"ncgen failed"};
  if (std::system(("cdo -s showdate '" + nc + "' > '" + out + "' 2>&1").c_str()) != 0) return {"cdo failed"};
  std::ifstream in(out);
  std::vector<std::string> got;
  for (std::string w; in >> w;) got.push_back(w);
  return got;
}

struct CdoCase {
  const char* calendar;
  const char* units;
  std::vector<double> values;
};

void PrintTo(const CdoCase& c, std::ostream* os) { *os << c.calendar << " / " << c.units; }

// "360_day_months": the calendar and the unit.
std::string case_name(const ::testing::TestParamInfo<CdoCase>& info) {
  const std::string units = info.param.units;
  return std::string(info.param.calendar) + "_" + units.substr(0, units.find(' '));
}

class CfTimeCrossCheck : public ::testing::TestWithParam<CdoCase> {};

TEST_P(CfTimeCrossCheck, DatesAgreeWithCdo) {
  if (!have("cdo") || !have("ncgen")) GTEST_SKIP() << "cdo or ncgen is not installed";
  const CdoCase& c = GetParam();
  const TimeAxis a = decode(c.values, c.units, c.calendar);
  ASSERT_EQ(a.fault, "");
  test::TempDir dir;
  EXPECT_EQ(dates(a), cdo_dates(dir, c.values, c.units, c.calendar));
}

INSTANTIATE_TEST_SUITE_P(
    Calendars, CfTimeCrossCheck,
    ::testing::Values(CdoCase{"standard", "days since 1850-01-01", {0, 59, 365, 18262, 18321, 54786.5}},
                      CdoCase{"gregorian", "days since 1582-10-01", {0, 3, 4, 60, 400}},
                      CdoCase{"proleptic_gregorian", "days since 1582-10-01", {0, 3, 4, 60, 400}},
                      CdoCase{"noleap", "days since 2000-01-01", {0, 59, 364.5, 365, 730}},
                      CdoCase{"365_day", "days since 0001-01-01", {0, 730000}},
                      CdoCase{"all_leap", "days since 1901-01-01", {59, 366, 400}},
                      CdoCase{"360_day", "days since 1850-01-01", {0, 29, 30, 359, 360, 54000}},
                      CdoCase{"standard", "hours since 1900-01-01 06:00:00", {0, 59, 364.5, 8760}},
                      CdoCase{"standard", "months since 2000-07-15", {0, 1, 6, 59, 120}},
                      CdoCase{"360_day", "months since 1950-01-01", {0, 1, 13, 600}},
                      CdoCase{"standard", "years since 1850-03-01", {0, 1, 50, 150}}),
    case_name);

}  // namespace
}  // namespace vantor
