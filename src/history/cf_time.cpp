// Calendars, time units and the dating of time samples of files read by their coordinates.
#include "history/cf_time.h"

#include <algorithm>
#include <tuple>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "history/time_axis.h"
#include "text/shown_text.h"

namespace vantor {

namespace {

// The shortest text that reads back to the same value.
std::string num(double v) {
  // With no format argument std::to_chars writes the shortest form that reads back to the same
  // double, so 2.0 shows as "2" and 0.1 as "0.1". Thirty-two characters hold any double written
  // this way.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string quoted(std::string_view s) { return "\"" + shown_text(s) + "\""; }

// Only ASCII capitals are lowered, whatever the locale. Every other byte compares as it is.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_word(std::string_view a, std::string_view b) {
  // Lengths must match first, then each byte must match with ASCII case folded, so "Days" matches
  // "days" but "day " does not.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A NUL counts as a blank, so strip also removes NUL bytes padding either end of an attribute's
// text.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

std::string_view strip(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// C++ division truncates toward zero, but this rounds toward minus infinity. For example, -7 / 2
// gives q = -3 with remainder -1, and the signs differ, so the result is -4. This keeps negative
// years and day numbers in the right era or year.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// --- Calendars -------------------------------------------------------------

struct CalendarNameRow {
  std::string_view name;
  Calendar calendar;
};
// The table is searched without regard to case. Each calendar's first row holds the name
// calendar_name reports. read_calendar lists all nine rows, aliases included, when a name is
// unknown.
constexpr std::array<CalendarNameRow, 9> kCalendarNames{{
    {"standard", Calendar::standard},
    {"gregorian", Calendar::standard},
    {"proleptic_gregorian", Calendar::proleptic_gregorian},
    {"julian", Calendar::julian},
    {"noleap", Calendar::noleap},
    {"365_day", Calendar::noleap},
    {"all_leap", Calendar::all_leap},
    {"366_day", Calendar::all_leap},
    {"360_day", Calendar::day360},
}};

// Each entry is the number of days before month m, at index m - 1, and index 12 holds the year's
// length. month_length and fixed_year_day read it that way, so months must be 1..12.
constexpr std::array<int, 13> kDaysBefore{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr std::array<int, 13> kDaysBeforeLeap{0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

bool julian_leap(std::int64_t y) { return y % 4 == 0; }
bool gregorian_leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// The standard calendar uses the Julian rule before 1582 and the Gregorian rule from then on. So
// 1500 is a leap year there and in julian, but not in proleptic_gregorian.
bool leap_year(Calendar c, std::int64_t y) {
  switch (c) {
    case Calendar::standard:
      return y < 1582 ? julian_leap(y) : gregorian_leap(y);
    case Calendar::proleptic_gregorian:
      return gregorian_leap(y);
    case Calendar::julian:
      return julian_leap(y);
    case Calendar::noleap:
      return false;
    case Calendar::all_leap:
      return true;
    case Calendar::day360:
      return false;
  }
  return false;
}

// Julian day numbers (day 0 is 1 January 4713 BC of the Julian calendar), so
// that Julian 1582-10-04 and Gregorian 1582-10-15 are neighbours. Both count
// years from March, so that the leap day ends a year.
std::int64_t gregorian_day(std::int64_t y, int m, int d) {
  // Moving January and February into the previous year makes the leap day the last day of the
  // counted year. The month offsets below then need no leap test.
  y -= m <= 2 ? 1 : 0;
  // floor_div keeps the era whole for negative years, so yoe always lies in 0..399.
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // This gives the day of a year that starts in March. March gives (0 + 2) / 5 = 0 before adding d
  // - 1, and January (m + 9 = 10) gives (1530 + 2) / 5 = 306.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe + 1721120;
}

std::int64_t julian_day(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  // As in gregorian_day, floor_div keeps yoe in 0..3 for negative years.
  const std::int64_t era = floor_div(y, 4);
  const std::int64_t yoe = y - era * 4;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  return era * 1461 + yoe * 365 + doy + 1721118;
}

// Month and day of day `doy` (0: 1 March) of a year counted from March.
void march_year_date(std::int64_t doy, int& m, int& d) {
  // This reverses the month formula of gregorian_day. doy 0 gives mp 0, day 1, month 3 (1 March).
  // doy 306 gives mp 10, day 306 - 306 + 1 = 1, month 1 (1 January).
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
}

DateTime gregorian_date(std::int64_t jdn) {
  // gregorian_day's steps run backward here: the era by floor_div, the year within the era, then
  // the day within that March-based year.
  const std::int64_t z = jdn - 1721120;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  DateTime t;
  march_year_date(doy, t.month, t.day);
  // January and February count toward the next civil year, because the counted year began in
  // March.
  t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
  return t;
}

DateTime julian_date(std::int64_t jdn) {
  const std::int64_t z = jdn - 1721118;
  const std::int64_t era = floor_div(z, 1461);
  const std::int64_t doe = z - era * 1461;
  // These are the same backward steps as gregorian_date, with the single leap rule of julian_day.
  const std::int64_t yoe = (doe - doe / 1460) / 365;
  DateTime t;
  march_year_date(doe - 365 * yoe, t.month, t.day);
  t.year = yoe + era * 4 + (t.month <= 2 ? 1 : 0);
  return t;
}

// In the standard calendar, date_of_day dates this day and later ones by Gregorian rules, and
// every earlier day as Julian.
constexpr std::int64_t kFirstGregorianDay = 2299161;  // 1582-10-15

bool before_gregorian(std::int64_t y, int m, int d) {
  // Dates from 1582-10-05 to 1582-10-14 also count as before here and go to julian_day.
  // read_time_units rejects such reference dates.
  return y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d < 15)));
}

// Years of equal length: day 0 is 1 January of year 0.
std::int64_t fixed_year_day(int year_length, const std::array<int, 13>& before, std::int64_t y, int m, int d) {
  // Day 0 is 1 January of year 0, and negative years give negative numbers. m must be 1..12 to
  // index before.
  return y * year_length + before[static_cast<std::size_t>(m - 1)] + d - 1;
}

DateTime fixed_year_date(int year_length, const std::array<int, 13>& before, std::int64_t n) {
  DateTime t;
  // floor_div keeps the year negative for negative n. For example, with 365-day years, n = -1
  // gives year -1 and day of year 364. The loop stops at m = 12 since before[11] = 334 <= 364,
  // giving day 31: 31 December of year -1.
  t.year = floor_div(n, year_length);
  const int doy = static_cast<int>(n - t.year * year_length);
  int m = 1;
  while (m < 12 && before[static_cast<std::size_t>(m)] <= doy) ++m;
  t.month = m;
  t.day = doy - before[static_cast<std::size_t>(m - 1)] + 1;
  return t;
}

// The number of the day y-m-d in calendar c: consecutive days have
// consecutive numbers.
std::int64_t day_number(Calendar c, std::int64_t y, int m, int d) {
  // date_of_day below reverses each case, splitting the standard calendar at kFirstGregorianDay to
  // match before_gregorian.
  switch (c) {
    case Calendar::standard:
      return before_gregorian(y, m, d) ? julian_day(y, m, d) : gregorian_day(y, m, d);
    case Calendar::proleptic_gregorian:
      return gregorian_day(y, m, d);
    case Calendar::julian:
      return julian_day(y, m, d);
    case Calendar::noleap:
      return fixed_year_day(365, kDaysBefore, y, m, d);
    case Calendar::all_leap:
      return fixed_year_day(366, kDaysBeforeLeap, y, m, d);
    case Calendar::day360:
      // Twelve 30-day months: 2000-03-05 is 2000 * 360 + 60 + 4.
      return y * 360 + (m - 1) * 30 + d - 1;
  }
  return 0;
}

DateTime date_of_day(Calendar c, std::int64_t n) {
  switch (c) {
    case Calendar::standard:
      return n < kFirstGregorianDay ? julian_date(n) : gregorian_date(n);
    case Calendar::proleptic_gregorian:
      return gregorian_date(n);
    case Calendar::julian:
      return julian_date(n);
    case Calendar::noleap:
      return fixed_year_date(365, kDaysBefore, n);
    case Calendar::all_leap:
      return fixed_year_date(366, kDaysBeforeLeap, n);
    case Calendar::day360: {
      DateTime t;
      // For example, n = 395 gives year 1, day of year 35, month 2, day 6.
      t.year = floor_div(n, 360);
      const int doy = static_cast<int>(n - t.year * 360);
      t.month = doy / 30 + 1;
      t.day = doy % 30 + 1;
      return t;
    }
  }
  return {};
}

// The standard and julian calendars have no dates before year 0.
bool has_negative_years(Calendar c) { return c != Calendar::standard && c != Calendar::julian; }

// Dates far enough apart for any record, near enough that day numbers and
// their fractions stay exact in a double.
constexpr double kMaxDays = 4.0e9;

// --- Units text ------------------------------------------------------------

struct StepRow {
  std::string_view word;
  TimeUnits::Step step;
};
// "months" and "years" (with "common_years") are calendar steps. calendar_steps turns them into
// days from the reference date, not a fixed length. The single letters d, h and s are accepted
// too.
constexpr std::array<StepRow, 24> kStepWords{{
    {"days", TimeUnits::Step::day},       {"day", TimeUnits::Step::day},       {"d", TimeUnits::Step::day},
    {"hours", TimeUnits::Step::hour},     {"hour", TimeUnits::Step::hour},     {"hrs", TimeUnits::Step::hour},
    {"hr", TimeUnits::Step::hour},        {"h", TimeUnits::Step::hour},        {"minutes", TimeUnits::Step::minute},
    {"minute", TimeUnits::Step::minute},  {"mins", TimeUnits::Step::minute},   {"min", TimeUnits::Step::minute},
    {"seconds", TimeUnits::Step::second}, {"second", TimeUnits::Step::second}, {"secs", TimeUnits::Step::second},
    {"sec", TimeUnits::Step::second},     {"s", TimeUnits::Step::second},      {"months", TimeUnits::Step::month},
    {"month", TimeUnits::Step::month},    {"years", TimeUnits::Step::year},    {"year", TimeUnits::Step::year},
    {"yrs", TimeUnits::Step::year},       {"yr", TimeUnits::Step::year},       {"common_years", TimeUnits::Step::year},
}};

std::optional<TimeUnits::Step> step_of(std::string_view word) {
  for (const StepRow& r : kStepWords) {
    // Each row is matched against the whole word without regard to case, so "Days" and "S" are
    // found but "dayz" is not.
    if (same_word(word, r.word)) return r.step;
  }
  return std::nullopt;
}

// A reader over the reference date and time.
struct Scanner {
  // The text being read and the index of its next character. read_time_units moves p back once,
  // when digits turn out to be a zone rather than a time.
  std::string_view s;
  std::size_t p = 0;

  bool done() const { return p >= s.size(); }
  // At the end peek gives '\0', which stops the digit loops and fails eat for the characters
  // callers pass.
  char peek() const { return done() ? '\0' : s[p]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++p;
    return true;
  }
  void skip_blanks() {
    while (!done() && (s[p] == ' ' || s[p] == '\t')) ++p;
  }
  // One or more digits (at most `most`); false when none.
  bool digits(std::int64_t& v, std::size_t most = 12) {
    // The cap `most` lets month and day read at most two digits, leaving any extra digits for
    // digit_run to detect.
    const std::size_t start = p;
    v = 0;
    while (!done() && s[p] >= '0' && s[p] <= '9' && p - start < most) v = v * 10 + (s[p++] - '0');
    return p > start;
  }
  std::size_t digit_run() const {
    // Counts the digits ahead without consuming them, so a caller can choose a reading by their
    // number.
    std::size_t q = p;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
    return q - p;
  }
};

// Reads the zone after the reference time, if any; false when what is there
// is not a zone.
bool read_zone(Scanner& sc, double& hours) {
  sc.skip_blanks();
  // With nothing left there is no zone, and hours keeps the value it had.
  if (sc.done()) return true;
  const std::string_view rest = sc.s.substr(sc.p);
  for (std::string_view z : {"Z", "UTC", "GMT"}) {
    // Z, UTC or GMT must be the whole rest of the text, in any case. It means no offset, and hours
    // is left unchanged.
    if (same_word(rest, z)) {
      sc.p = sc.s.size();
      return true;
    }
  }
  double sign = 1.0;
  if (sc.eat('-')) {
    sign = -1.0;
  } else {
    sc.eat('+');
  }
  std::int64_t h = 0, m = 0;
  const std::size_t run = sc.digit_run();
  if (run == 0 || run > 4) return false;
  // For example, "+0530" gives v = 530, so h 5, m 30, 5.5 hours. "930" gives 9:30.
  if (run >= 3) {  // hhmm or hmm
    std::int64_t v = 0;
    sc.digits(v);
    h = v / 100;
    m = v % 100;
  } else {
    // One or two digits are hours, optionally followed by ":mm". So "-6" gives -6 hours and
    // "+05:30" gives 5.5. Five or more digits were already refused above.
    sc.digits(h);
    if (sc.eat(':') && !sc.digits(m, 2)) return false;
  }
  // Anything after the zone, or an hour above 23 or minute above 59, fails the zone and so the
  // whole units text.
  if (!sc.done() || h > 23 || m > 59) return false;
  hours = sign * (static_cast<double>(h) + static_cast<double>(m) / 60.0);
  return true;
}

}  // namespace

std::string_view calendar_name(Calendar c) {
  // The first name of each calendar in the table is the one it is known by.
  for (const CalendarNameRow& row : kCalendarNames) {
    if (row.calendar == c) return row.name;
  }
  // This is reached only by a Calendar value with no row in kCalendarNames.
  return "standard";
}

int month_length(Calendar c, std::int64_t y, int m) {
  // Every 360_day month has 30 days. Other calendars take the difference of neighbouring entries,
  // e.g. February 2000 in standard is 60 - 31 = 29. m must be 1..12.
  if (c == Calendar::day360) return 30;
  const auto& before = leap_year(c, y) ? kDaysBeforeLeap : kDaysBefore;
  return before[static_cast<std::size_t>(m)] - before[static_cast<std::size_t>(m - 1)];
}

CalendarRead read_calendar(const std::optional<std::string>& attribute) {
  CalendarRead r;
  // A missing or blank attribute leaves r as constructed, with no fault.
  if (!attribute) return r;
  const std::string_view name = strip(*attribute);
  if (name.empty()) return r;
  for (const CalendarNameRow& row : kCalendarNames) {
    // The stripped text is compared without regard to case, so " Gregorian " reads as the standard
    // calendar.
    if (same_word(name, row.name)) {
      r.calendar = row.calendar;
      return r;
    }
  }
  r.fault = "unknown calendar " + quoted(name) + " (known: ";
  for (std::size_t k = 0; k < kCalendarNames.size(); ++k) {
    r.fault += (k ? ", " : "") + std::string(kCalendarNames[k].name);
  }
  r.fault += ")";
  return r;
}

TimeUnitsRead read_time_units(std::string_view text, Calendar c) {
  TimeUnitsRead r;
  // Every fault begins with the quoted units text, through fail.
  const std::string what = "time units " + quoted(text);
  auto fail = [&](const std::string& why) {
    r.fault = what + ": " + why;
    return r;
  };
  const std::string_view s = strip(text);
  // "<unit> since <reference>", words apart by blanks.
  const std::size_t unit_end = s.find_first_of(" \t");
  // The unit is the text before the first blank or tab. A single word such as "days" fails here.
  if (s.empty() || unit_end == std::string_view::npos) return fail("not of the form \"<unit> since <date>\"");
  const std::string_view unit = s.substr(0, unit_end);
  std::string_view rest = strip(s.substr(unit_end));
  const std::size_t since_end = rest.find_first_of(" \t");
  // Something must follow "since", so "days since" alone fails here, as does any second word other
  // than since.
  if (since_end == std::string_view::npos || !same_word(rest.substr(0, since_end), "since")) {
    return fail("not of the form \"<unit> since <date>\"");
  }
  // The unit word is checked only once the form is known, so "weeks since 2000-01-01" is refused
  // for its unit.
  const auto step = step_of(unit);
  if (!step) {
    return fail(quoted(unit) + " is not a unit of time (days, hours, minutes, seconds, months or years)");
  }
  r.units.step = *step;
  rest = strip(rest.substr(since_end));

  Scanner sc{rest};
  DateTime& t = r.units.reference;
  // A leading sign applies to the year only: "-0001-06-01" is year -1, which only calendars with
  // negative years accept.
  const bool negative = sc.eat('-');
  if (!negative) sc.eat('+');
  std::int64_t y = 0, mo = 0, d = 0;
  // The year takes up to 12 digits and month and day at most two each. A digit left after the day
  // fails, so "2000-01-011" is not read as the first of the month.
  if (!sc.digits(y) || !sc.eat('-') || !sc.digits(mo, 2) || !sc.eat('-') || !sc.digits(d, 2) || sc.digit_run() > 0) {
    return fail("no reference date Y-M-D after \"since\"");
  }
  t.year = negative ? -y : y;
  if (mo < 1 || mo > 12) return fail("month " + std::to_string(mo) + " is not 1..12");
  t.month = static_cast<int>(mo);
  // The day is checked against this calendar's month length. So 2001-02-29 fails in standard,
  // while 2000-02-30 passes in 360_day.
  if (d < 1 || d > month_length(c, t.year, t.month)) {
    return fail(format_date(t.year, t.month, static_cast<int>(d)) + " is not a date of the " +
                std::string(calendar_name(c)) + " calendar");
  }
  t.day = static_cast<int>(d);
  if (t.year < 0 && !has_negative_years(c)) {
    return fail("the " + std::string(calendar_name(c)) + " calendar has no negative years");
  }
  // These are the ten days the standard calendar skips, which day_number would otherwise count as
  // Julian.
  if (c == Calendar::standard && t.year == 1582 && t.month == 10 && t.day > 4 && t.day < 15) {
    return fail(format_date(t.year, t.month, t.day) +
                " is not a date of the standard calendar (1582-10-15 follows 1582-10-04)");
  }
  // Time of day after a blank or "T".
  const std::size_t before_time = sc.p;
  sc.skip_blanks();
  // A 'T' counts only directly after the date. After a blank, "T12:00" has no digits to start a
  // time and is then refused as a zone.
  const bool t_sep = sc.p == before_time && (sc.peek() == 'T' || sc.peek() == 't');
  if (t_sep) ++sc.p;
  if ((t_sep || sc.p > before_time) && sc.digit_run() > 0) {
    const std::size_t time_start = sc.p;
    std::int64_t h = 0, mi = 0, se = 0;
    sc.digits(h, 2);
    // If no ":mm" follows the hours, the position goes back so read_zone reads the digits as an
    // offset. So "2000-01-01 6" is midnight at +6 hours. After a 'T' the same text fails.
    if (!sc.eat(':') || !sc.digits(mi, 2)) {
      // Not a time of day: perhaps a zone offset such as "-6" or "+0530".
      sc.p = time_start;
      if (t_sep) return fail("no time of day h:m after \"T\"");
    } else {
      double sec = 0.0;
      if (sc.eat(':')) {
        if (!sc.digits(se, 2)) return fail("no seconds after the minutes of the time of day");
        sec = static_cast<double>(se);
        // Fractional seconds are summed digit by digit: "30.25" gives 30 + 0.2 + 0.05.
        if (sc.eat('.')) {
          double scale = 0.1;
          while (sc.digit_run() > 0) {
            sec += scale * (sc.s[sc.p++] - '0');
            scale /= 10;
          }
        }
      }
      // The seconds must stay below 60, so "23:59:60" fails. Hours and minutes, at most two digits
      // each, are checked against 23 and 59.
      if (h > 23 || mi > 59 || !(sec < 60.0)) {
        return fail("time of day " + std::string(rest.substr(time_start, sc.p - time_start)) +
                    " is not a time from 0:0:0 to 23:59:59");
      }
      t.hour = static_cast<int>(h);
      t.minute = static_cast<int>(mi);
      t.second = sec;
    }
  } else if (t_sep) {
    return fail("no time of day h:m after \"T\"");
  }
  if (!read_zone(sc, r.units.zone_hours)) {
    // Whatever follows the date and time must be a zone. Otherwise the fault quotes the leftover
    // text.
    return fail(quoted(strip(rest.substr(std::min(sc.p, rest.size())))) + " is not a time of day or zone");
  }
  return r;
}

namespace {

// Turns time values in the file's units into days since the reference
// instant and dates.
class TimeScale {
 public:
  TimeScale(Calendar c, const TimeUnits& u) : c_(c), u_(u) {
    const DateTime& t = u.reference;
    ref_day_ = day_number(c, t.year, t.month, t.day);
    // The zone is subtracted: a reference of 12:00 at zone +6 gives (43200 - 21600) / 86400 =
    // 0.25. A reference of 00:00 at +6 gives -0.25, an instant on the previous day.
    ref_fraction_ = (t.hour * 3600.0 + t.minute * 60.0 + t.second - u.zone_hours * 3600.0) / 86400.0;
  }

  // Days from the reference instant to time value v; NaN when v is beyond
  // any calendar date this program handles.
  double days(double v) const {
    // Fixed units are scaled to days directly. Months and years go through calendar_steps, because
    // their length in days depends on the calendar and on where they start.
    switch (u_.step) {
      case TimeUnits::Step::day:
        return checked(v);
      case TimeUnits::Step::hour:
        return checked(v / 24.0);
      case TimeUnits::Step::minute:
        return checked(v / 1440.0);
      case TimeUnits::Step::second:
        return checked(v / 86400.0);
      case TimeUnits::Step::month:
        return calendar_steps(v, 1);
      case TimeUnits::Step::year:
        return calendar_steps(v, 12);
    }
    return std::nan("");
  }

  // The reference instant as a day number of the calendar.
  double origin() const { return static_cast<double>(ref_day_) + ref_fraction_; }

  // Days from the reference instant to the start of the calendar month that
  // holds `days`, and to the start of the month after it.
  std::pair<double, double> month_around(double days) const {
    const DateTime t = date(days);
    const std::int64_t first = day_number(c_, t.year, t.month, 1);
    const double start = static_cast<double>(first) - origin();
    return {start, start + month_length(c_, t.year, t.month)};
  }

  // The date at `days` days from the reference instant.
  DateTime date(double days) const {
    // A hair above the exact sum, so that times at midnight that arrive a
    // rounding error short still fall on their own day.
    const double whole = std::floor(ref_fraction_ + days + 1e-9);
    // whole may be negative or exceed a day. ref_day_ plus whole is the calendar day number that
    // date_of_day converts.
    return date_of_day(c_, ref_day_ + static_cast<std::int64_t>(whole));
  }

 private:
  // Values beyond kMaxDays give NaN, and so do NaN and infinite input, since their comparison is
  // false.
  static double checked(double d) { return std::fabs(d) <= kMaxDays ? d : std::nan(""); }

  // Days from the reference date to the same day `n` months on (the last day
  // of the month when it is shorter).
  double month_offset(std::int64_t n) const {
    const DateTime& t = u_.reference;
    // Months are counted from year 0. floor_div splits negative counts into a negative year and a
    // month of 1..12.
    const std::int64_t months = t.year * 12 + (t.month - 1) + n;
    const std::int64_t y = floor_div(months, 12);
    const int m = static_cast<int>(months - y * 12) + 1;
    // For example, a reference of 2000-01-31 with n = 1 lands on 2000-02-29 in the standard
    // calendar, 29 days on.
    const int d = std::min(t.day, month_length(c_, y, m));
    return static_cast<double>(day_number(c_, y, m, d) - ref_day_);
  }

  // Whole steps of `months` months, a fraction of a step that fraction of the
  // step that follows.
  double calendar_steps(double v, int months) const {
    // The bound keeps the result, at up to 31 days a month, within kMaxDays. The negated
    // comparison also sends NaN input to NaN.
    if (!(std::fabs(v) * months <= kMaxDays / 31.0)) return std::nan("");
    const double whole = std::floor(v);
    const auto n = static_cast<std::int64_t>(whole) * months;
    const double a = month_offset(n);
    const double f = v - whole;
    // A fraction interpolates across the next step. For example, with reference 2000-01-31 in
    // standard and v = 1.5: a = 29 (29 February), month_offset(2) = 60 (31 March), giving 29 + 0.5
    // * 31 = 44.5.
    return f == 0.0 ? a : a + f * (month_offset(n + months) - a);
  }

  Calendar c_;
  TimeUnits u_;
  std::int64_t ref_day_ = 0;
  double ref_fraction_ = 0.0;  // of a day, from the reference day's midnight, zone applied
};

// Whether units without "since" begin with a unit of time other than months,
// such as "days" or "days after 2000-01-01": those values cannot be months of
// the year.
bool names_time_unit(const std::optional<std::string>& units) {
  // Units that are missing cannot name a time unit, so the values are read as months of the year.
  if (!units) return false;
  const std::string_view u = strip(*units);
  // Only the first word counts. "months" gives false, so month-numbered values with such units
  // stay readable.
  const auto step = step_of(u.substr(0, u.find_first_of(" \t")));
  return step && *step != TimeUnits::Step::month;
}

bool has_since(std::string_view units) {
  std::size_t p = 0;
  const std::string_view s = strip(units);
  // Any word of the text equal to "since", in any case, counts. read_time_units then requires it
  // to be the second word.
  while (p < s.size()) {
    while (p < s.size() && blank(s[p])) ++p;
    std::size_t q = p;
    while (q < s.size() && !blank(s[q])) ++q;
    if (same_word(s.substr(p, q - p), "since")) return true;
    p = q;
  }
  return false;
}

TimeAxis months_of_year(TimeAxis axis, std::span<const double> values, const std::optional<std::string>& units) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    const double v = values[k];
    // Each value must be a whole number from 1 to 12. The first that is not, NaN included, ends
    // the reading with a fault that numbers samples from 1.
    if (!(v >= 1.0 && v <= 12.0 && v == std::floor(v))) {
      axis.fault = "time units " + (units ? quoted(*units) : std::string("(none)")) +
                   " have no reference date (\"<unit> since <date>\"), and time value " + num(v) + " of sample " +
                   std::to_string(k + 1) + " is not a month of the year 1..12";
      return axis;
    }
  }
  axis.month_of_year = true;
  // Months are laid out in year 0 of a 365-day year unless the calendar is all_leap or 360_day. So
  // February here spans 28 days except in those two calendars.
  const Calendar year_kind =
      axis.calendar == Calendar::all_leap || axis.calendar == Calendar::day360 ? axis.calendar : Calendar::noleap;
  for (const double v : values) {
    const int m = static_cast<int>(v);
    // For example, month 3 in a 365-day year gives beg 59 and end 90. Year and day are stored as 0
    // for every such sample.
    axis.beg.push_back(static_cast<double>(day_number(year_kind, 0, m, 1)));
    axis.end.push_back(axis.beg.back() + month_length(year_kind, 0, m));
    axis.year.push_back(0);
    axis.month.push_back(static_cast<std::int8_t>(m));
    axis.day.push_back(0);
  }
  return axis;
}

// Days of the longest calendar month, with room for a sample stamped a little
// off its month's edges.
constexpr double kLongestMonth = 31.5;

TimeAxis emptied(TimeAxis axis, std::string fault) {
  // Only the calendar and the fault are kept. Any beginnings, ends or dates filled so far are
  // dropped, so callers of a faulted axis see no samples.
  TimeAxis out;
  out.calendar = axis.calendar;
  out.fault = std::move(fault);
  return out;
}

}  // namespace

TimeAxis decode_time_axis(const TimeCoordinate& coord) {
  TimeAxis axis;
  // The calendar is set before any check, so even a faulted axis carries the calendar that was
  // read.
  const CalendarRead cal = read_calendar(coord.calendar);
  axis.calendar = cal.calendar;
  if (!cal.fault.empty()) return emptied(axis, cal.fault);
  const std::size_t n = coord.values.size();
  if (n == 0) return emptied(axis, "no time samples");

  // Without "since", values can only be months of the year, unless the units begin with another
  // time word, which is refused instead.
  if (!coord.units || !has_since(*coord.units)) {
    if (names_time_unit(coord.units)) {
      return emptied(axis, "time units " + quoted(*coord.units) + ": not of the form \"<unit> since <date>\"");
    }
    return months_of_year(axis, coord.values, coord.units);
  }
  const TimeUnitsRead units = read_time_units(*coord.units, axis.calendar);
  if (!units.fault.empty()) return emptied(axis, units.fault);
  const TimeScale scale(axis.calendar, units.units);
  axis.origin = scale.origin();
  const std::string where = " (time units " + quoted(*coord.units) + ")";

  const bool has_bounds = !coord.bounds.empty();
  std::vector<double> centre(n);
  axis.beg.resize(n);
  axis.end.resize(n);
  if (has_bounds) {
    // Bounds come flattened as lo0, hi0, lo1, hi1 and so on, two numbers per sample.
    if (coord.bounds.size() != 2 * n) {
      return emptied(axis, "time bounds hold " + std::to_string(coord.bounds.size()) +
                               " numbers, not two for each of " + std::to_string(n) + " samples");
    }
    const std::string fault = time_bounds_fault(coord.bounds.data(), static_cast<int>(n));
    if (!fault.empty()) return emptied(axis, "time bounds: " + fault);
    for (std::size_t k = 0; k < n; ++k) {
      axis.beg[k] = scale.days(coord.bounds[2 * k]);
      axis.end[k] = scale.days(coord.bounds[2 * k + 1]);
      if (std::isnan(axis.beg[k]) || std::isnan(axis.end[k])) {
        return emptied(axis, "time bounds " + num(coord.bounds[2 * k]) + " and " + num(coord.bounds[2 * k + 1]) +
                                 " of sample " + std::to_string(k + 1) + " are beyond the calendar" + where);
      }
      // Each centre is the midpoint of its bounds, in days from the reference instant. It is used
      // below to date the sample.
      centre[k] = 0.5 * (axis.beg[k] + axis.end[k]);
    }
  } else {
    const std::string fault = time_axis_fault(coord.values.data(), static_cast<int>(coord.values.size()));
    if (!fault.empty()) return emptied(axis, fault);
    for (std::size_t k = 0; k < n; ++k) {
      centre[k] = scale.days(coord.values[k]);
      if (std::isnan(centre[k])) {
        return emptied(axis, "time value " + num(coord.values[k]) + " of sample " + std::to_string(k + 1) +
                                 " is beyond the calendar" + where);
      }
    }
    // Midpoints between neighbours, the ends mirrored; a lone sample spans a
    // day, or its calendar month when the run's files hold a sample a month.
    if (n == 1 && coord.lone_sample_spans_month) {
      std::tie(axis.beg[0], axis.end[0]) = scale.month_around(centre[0]);
    } else if (n == 1) {
      axis.beg[0] = centre[0] - 0.5;
      axis.end[0] = centre[0] + 0.5;
    } else {
      // The first and last beginnings and ends mirror the neighbouring midpoints. For example,
      // centres 15, 45 and 74 give beginnings 0, 30, 59.5 and ends 30, 59.5, 88.5.
      axis.beg[0] = 1.5 * centre[0] - 0.5 * centre[1];
      for (std::size_t k = 1; k < n; ++k) axis.beg[k] = 0.5 * (centre[k - 1] + centre[k]);
      for (std::size_t k = 0; k + 1 < n; ++k) axis.end[k] = 0.5 * (centre[k] + centre[k + 1]);
      axis.end[n - 1] = 1.5 * centre[n - 1] - 0.5 * centre[n - 2];
    }
  }

  axis.year.resize(n);
  axis.month.resize(n);
  axis.day.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Samples are dated by their centre, so bounds of 0 and 31 days from a 1 January midnight
    // reference date the sample at day 15.5, 16 January.
    const DateTime t = scale.date(centre[k]);
    // Centres that fall before year 0 are refused only in standard and julian, the calendars
    // without negative years.
    if (t.year < 0 && !has_negative_years(axis.calendar)) {
      const std::string value =
          has_bounds ? "the middle of time bounds " + num(coord.bounds[2 * k]) + " and " + num(coord.bounds[2 * k + 1])
                     : "time value " + num(coord.values[k]);
      return emptied(axis, value + " of sample " + std::to_string(k + 1) + " falls in year " + std::to_string(t.year) +
                               ", before the " + std::string(calendar_name(axis.calendar)) + " calendar begins" +
                               where);
    }
    axis.year[k] = t.year;
    axis.month[k] = static_cast<std::int8_t>(t.month);
    axis.day[k] = static_cast<std::int8_t>(t.day);
    // A mean whose bounds span more than a month (a season, a year) belongs
    // to no calendar month. Lengths from midpoints say nothing of that.
    if (has_bounds && axis.length(k) > kLongestMonth) axis.month[k] = 0;
  }
  // Bounds that do not hold their sample's time (bounds in other units, or of
  // other samples) would date and weigh it silently wrong.
  if (has_bounds) {
    for (std::size_t k = 0; k < n; ++k) {
      const double v = coord.values[k], lo = coord.bounds[2 * k], hi = coord.bounds[2 * k + 1];
      // The tolerance scales with the largest magnitude or the width. For example, value 100 with
      // bounds 90 and 110 gives tol = 1e-6 * 110 = 0.00011.
      const double tol = 1e-6 * std::max({std::fabs(v), std::fabs(lo), std::fabs(hi), hi - lo});
      // The negated test also refuses NaN values.
      if (!(v >= lo - tol && v <= hi + tol)) {
        return emptied(axis, "time value " + num(v) + " of sample " + std::to_string(k + 1) +
                                 " lies outside its bounds " + num(lo) + " and " + num(hi));
      }
    }
  }
  return axis;
}

std::vector<std::size_t> samples_in_month(const TimeAxis& axis, int m) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < axis.size(); ++k) {
    // Samples of month 0, which span more than a month, never match a month 1..12.
    if (axis.month[k] == m) out.push_back(k);
  }
  return out;
}

// The season is centred on month m and wraps around the year: 1 gives {12, 1, 2}, 12 gives {11,
// 12, 1}.
std::array<int, 3> season_months(int m) { return {m == 1 ? 12 : m - 1, m, m == 12 ? 1 : m + 1}; }

std::vector<std::size_t> samples_in_season(const TimeAxis& axis, int m) {
  const std::array<int, 3> months = season_months(m);
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < axis.size(); ++k) {
    // The year is not checked, so months from every year of the axis are gathered.
    if (std::find(months.begin(), months.end(), axis.month[k]) != months.end()) out.push_back(k);
  }
  return out;
}

std::string month_without_sample(const TimeAxis& axis, int m) {
  // An empty string means month m has at least one sample.
  if (!samples_in_month(axis, m).empty()) return {};
  return "no sample of " + std::string(month_name(m));
}

bool in_years(const TimeAxis& axis, std::size_t k, const YearWindow& years) {
  // Without a window every sample passes. Otherwise both ends are inclusive.
  return !years || (axis.year[k] >= years->first && axis.year[k] <= years->second);
}

std::string years_text(const YearWindow& years) {
  // Without a window this adds nothing to a message.
  if (!years) return {};
  return " in the years " + std::to_string(years->first) + "-" + std::to_string(years->second);
}

std::vector<int> period_months(int period, bool seasons) {
  // Periods outside 1..12, 0 included, give no months. period_samples then takes every sample in
  // the year window.
  if (period < 1 || period > 12) return {};
  if (!seasons) return {period};
  const std::array<int, 3> m = season_months(period);
  return {m.begin(), m.end()};
}

std::vector<std::size_t> period_samples(const TimeAxis& axis, int period, bool seasons, const YearWindow& years) {
  const std::vector<int> months = period_months(period, seasons);
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < axis.size(); ++k) {
    if (!in_years(axis, k, years)) continue;
    // Samples of month 0 match only when months is empty, that is, when every sample is read.
    if (months.empty() || std::find(months.begin(), months.end(), axis.month[k]) != months.end()) out.push_back(k);
  }
  return out;
}

std::string no_sample_of_month(const TimeAxis& axis, int m, const YearWindow& years) {
  // If some sample belongs to no month, the text names the first such sample and its length as the
  // likely reason the month is empty.
  std::string text = "no sample of " + std::string(month_name(m)) + years_text(years);
  for (std::size_t k = 0; k < axis.size(); ++k) {
    if (axis.month[k] != 0) continue;
    return text + ": sample " + std::to_string(k + 1) + " spans " + num(axis.length(k)) +
           " days, more than a month, and belongs to no calendar month (period 0 reads every sample)";
  }
  return text;
}

std::size_t samples_of_month(const TimeAxis& axis, int m, const YearWindow& years) {
  std::size_t n = 0;
  for (std::size_t k = 0; k < axis.size(); ++k) {
    // This counts, without listing them, the samples period_samples would take for a single month
    // with the same window.
    if (axis.month[k] == m && in_years(axis, k, years)) ++n;
  }
  return n;
}

std::string_view month_name(int m) {
  static constexpr std::array<std::string_view, 12> kNames{"January",   "February", "March",    "April",
                                                           "May",       "June",     "July",     "August",
                                                           "September", "October",  "November", "December"};
  // Month 0 and anything outside 1..12 read as "no month".
  return m >= 1 && m <= 12 ? kNames[static_cast<std::size_t>(m - 1)] : std::string_view("no month");
}

std::string format_date(std::int64_t year, int month, int day) {
  char buf[48];
  // The sign is written separately so a negative year pads like a positive one: year -5 gives
  // "-0005-03-01". Years of more than four digits are written in full.
  std::snprintf(buf, sizeof buf, "%s%04lld-%02d-%02d", year < 0 ? "-" : "",
                static_cast<long long>(year < 0 ? -year : year), month, day);
  return buf;
}

}  // namespace vantor
