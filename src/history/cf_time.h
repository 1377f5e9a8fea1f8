// Time coordinates of files read by their coordinates: calendars, "<unit> since <date>" units,
// and the calendar date and length of every sample, so that periods pick samples by calendar month.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor {

// The calendars a time coordinate may name. `standard` counts Julian dates up
// to 1582-10-04 and Gregorian dates from the next day, 1582-10-15, on.
enum class Calendar { standard, proleptic_gregorian, julian, noleap, all_leap, day360 };

// The name a file gives the calendar ("standard", "360_day", ...).
std::string_view calendar_name(Calendar c);

// Days in month m (1..12) of year y in calendar c (October 1582 of the
// standard calendar counts 31 days; its ten missing days are not dates).
int month_length(Calendar c, std::int64_t y, int m);

// The calendar of a time coordinate's "calendar" attribute: `nullopt` (no
// attribute) and an empty or blank text are the standard calendar; names are
// compared without regard to case, surrounding blanks and trailing NULs. An
// unknown name gives a fault naming it.
struct CalendarRead {
  Calendar calendar = Calendar::standard;
  std::string fault;  // empty unless the name is unknown
};
CalendarRead read_calendar(const std::optional<std::string>& attribute);

// A date and time of day in some calendar; the year counts astronomically
// (the year before 1 is 0, the one before that -1).
struct DateTime {
  std::int64_t year = 1;
  int month = 1, day = 1, hour = 0, minute = 0;
  double second = 0.0;
};

// Time units "<unit> since <reference>". `unit`: days (day, d), hours (hour,
// hr, h), minutes (minute, min), seconds (second, sec, s), or months (month)
// and years (year, yr), which count calendar months and years from the
// reference date: n months since 2000-01-31 is the same day of the month n
// months on, the last day of shorter months; a fraction of a month or year
// is that fraction of the month or year that follows. The reference is
// Y-M-D with one or more digits each (the year may carry a sign), then
// optionally a time of day h:m or h:m:s (seconds may have a fraction) after a
// blank or a "T", then optionally a zone: "Z", "UTC", "GMT" or an offset
// ([+-]h, [+-]h:m, [+-]hhmm) that is subtracted from the reference time.
struct TimeUnits {
  enum class Step { day, hour, minute, second, month, year };
  Step step = Step::day;
  DateTime reference;       // as written, before the zone
  double zone_hours = 0.0;  // the offset of the zone
};

struct TimeUnitsRead {
  TimeUnits units;
  std::string fault;  // empty unless the text cannot be read in this calendar
};
// Reads units text `text` for calendar c. The reference date must be a date
// of the calendar: no month 13, no 2001-02-29 outside 360_day and all_leap,
// nothing from 1582-10-05 to 1582-10-14 and no negative year in the standard
// and julian calendars. The unit word and "since" are read in any case.
TimeUnitsRead read_time_units(std::string_view text, Calendar c);

// The samples of a time coordinate.
struct TimeAxis {
  Calendar calendar = Calendar::standard;
  // True for an axis of months of the year (a climatology of values 1..12
  // without a reference date): year and day are then 0, and each sample spans
  // its month of a year without 29 February (360_day: 30 days; all_leap: a
  // leap year), days counted from 1 January.
  bool month_of_year = false;
  // Days since the reference instant of the units: from the bounds when the
  // file has them, else from the midpoints between neighbouring times (the
  // first and last sample mirrored on their neighbour; a lone sample spans one
  // day).
  std::vector<double> beg, end;
  // The reference instant of the units as a day number of the calendar
  // (consecutive days have consecutive numbers, a time of day is a fraction):
  // `origin + beg[k]` places sample k among the samples of axes with other
  // units in the same calendar. 0 for an axis of months of the year.
  double origin = 0.0;
  // The calendar date of each sample's middle: the middle of its bounds when
  // the file has them (a sample stamped at the end of its month still counts
  // in that month), else its time. A sample whose bounds span more than any
  // month (a season or a year) has month 0: it belongs to no calendar month.
  std::vector<std::int64_t> year;
  std::vector<std::int8_t> month, day;
  // Why the samples cannot be dated or weighed, found when the coordinate is
  // read; empty when nothing is wrong. When set, the axis holds no samples.
  std::string fault;

  std::size_t size() const { return month.size(); }
  double length(std::size_t k) const { return end[k] - beg[k]; }  // in days
};

// A time coordinate as a file gives it. `bounds` holds lower and upper bound
// of each sample in turn (2 × values.size() numbers, in the units of the
// values) or is empty when the file names none.
struct TimeCoordinate {
  std::span<const double> values;
  std::optional<std::string> units;     // the "units" attribute; nullopt: none
  std::optional<std::string> calendar;  // the "calendar" attribute; nullopt: none
  std::span<const double> bounds{};
  // A lone sample without bounds spans the calendar month of its time (a
  // file of a run stored a month a file, stamped on the month's first day)
  // instead of one day.
  bool lone_sample_spans_month = false;
};

// Dates and lengths of the samples of `coord`. Units without "since" make an
// axis of months of the year when every value is a whole month 1..12 and the
// units name no other unit of time. Never throws: whatever is wrong (unknown
// calendar, unreadable units, values that are not finite or not increasing,
// bad bounds, bounds that do not hold their sample's time, dates the calendar
// lacks) is returned in `fault`, naming the units text, calendar or sample.
TimeAxis decode_time_axis(const TimeCoordinate& coord);

// The samples (counted from 0, in time order) whose month is m (1..12).
std::vector<std::size_t> samples_in_month(const TimeAxis& axis, int m);

// The three months of the season centred on month m (1..12): m - 1, m and
// m + 1, December and January neighbours (1 gives 12, 1, 2).
std::array<int, 3> season_months(int m);

// The samples (counted from 0, in time order) of the season centred on m.
std::vector<std::size_t> samples_in_season(const TimeAxis& axis, int m);

// "no sample of March" when the axis has no sample in month m (1..12), else
// empty.
std::string month_without_sample(const TimeAxis& axis, int m);

// Calendar years Y1..Y2, both included; nullopt: every year.
using YearWindow = std::optional<std::pair<int, int>>;

// Whether sample k's date lies in the window.
bool in_years(const TimeAxis& axis, std::size_t k, const YearWindow& years);

// " in the years 1981-2010"; empty without a window.
std::string years_text(const YearWindow& years);

// The calendar months period `period` takes: none for 0 (every sample), the
// month itself for 1..12, or with `seasons` the three of its season.
std::vector<int> period_months(int period, bool seasons);

// The samples (counted from 0, in time order) of a period in a window of
// years: every sample for period 0, else those of the months of
// period_months(period, seasons).
std::vector<std::size_t> period_samples(const TimeAxis& axis, int period, bool seasons, const YearWindow& years);

// Why month m (1..12) has no sample in the window: "no sample of March in the
// years 1981-2010", and when the axis holds means over more than a month,
// which sample spans how long.
std::string no_sample_of_month(const TimeAxis& axis, int m, const YearWindow& years);

// How many samples of month m (1..12) lie in the window.
std::size_t samples_of_month(const TimeAxis& axis, int m, const YearWindow& years);

// The English name of month m (1..12): "January", ...
std::string_view month_name(int m);

// "2000-02-29": the year with at least four digits (and a minus sign before
// negative years), month and day with two.
std::string format_date(std::int64_t year, int month, int day);

}  // namespace vantor
