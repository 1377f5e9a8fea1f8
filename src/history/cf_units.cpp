// Changes of units by UDUNITS-2, with the spellings and the water-flux rule of climate files.
#include "history/cf_units.h"

#include <converter.h>
#include <udunits2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <string>
#include <memory>
#include <mutex>
#include <optional>

#include "text/shown_text.h"

namespace vantor {

namespace {

// Density of liquid water (kg m-3): a mass flux of water over a depth per time.
constexpr double kWaterDensity = 1000.0;
constexpr std::string_view kMassFlux = "kg m-2 s-1";
constexpr std::string_view kDepthPerTime = "m s-1";

// Spellings of climate files the units database reads otherwise or not at
// all: "mb" there is the millibarn, an area.
struct Spelling {
  std::string_view written, meant;
};
constexpr std::array<Spelling, 3> kSpellings{{
    {"gpm", "m"},  // geopotential metre
    {"mb", "hPa"},
    {"fraction", "1"},
}};

struct FreeSystem {
  void operator()(ut_system* s) const { ut_free_system(s); }
};
struct FreeUnit {
  void operator()(ut_unit* u) const { ut_free(u); }
};
struct FreeConverter {
  void operator()(cv_converter* c) const { cv_free(c); }
};
using UnitPtr = std::unique_ptr<ut_unit, FreeUnit>;
using ConverterPtr = std::unique_ptr<cv_converter, FreeConverter>;

// Whether the units database has been read (by this process).
std::atomic<bool> database_read{false};

// The units database, read once. The library keeps state of its own while it
// parses, so each use holds the lock.
class UnitSystem {
 public:
  UnitSystem() {
    database_read = true;
    ut_set_error_message_handler(ut_ignore);
    system_.reset(ut_read_xml(nullptr));
  }
  const ut_system* get() const { return system_.get(); }
  std::mutex& lock() { return lock_; }

 private:
  std::unique_ptr<ut_system, FreeSystem> system_;
  std::mutex lock_;
};

UnitSystem& unit_system() {
  static UnitSystem s;
  return s;
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The usual ways of writing degrees Celsius and kelvin in climate files. The
// units database reads "degrees Celsius" as an angle times a temperature and
// "degrees K" as an angle times a kelvin; every spelling here is a plain
// temperature. Compared in lower case, with "_" and runs of blanks as one blank.
constexpr std::array<Spelling, 12> kTemperatures{{
    {"degrees celsius", "degC"},
    {"degree celsius", "degC"},
    {"degrees c", "degC"},
    {"degree c", "degC"},
    {"deg c", "degC"},
    {"celsius", "degC"},
    {"degrees centigrade", "degC"},
    {"degrees kelvin", "K"},
    {"degree kelvin", "K"},
    {"degrees k", "K"},
    {"deg k", "K"},
    {"kelvin", "K"},
}};

std::string folded(std::string_view text) {
  std::string f;
  for (char c : text) {
    if (c == '_' || c == ' ' || c == '\t') {
      if (!f.empty() && f.back() != ' ') f += ' ';
    } else {
      f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  while (!f.empty() && f.back() == ' ') f.pop_back();
  return f;
}

UnitPtr parse(const ut_system* system, std::string_view text) {
  for (const Spelling& s : kSpellings) {
    if (text == s.written) text = s.meant;
  }
  const std::string f = folded(text);
  for (const Spelling& s : kTemperatures) {
    if (f == s.written) text = s.meant;
  }
  const std::string z(text);
  return UnitPtr(ut_parse(system, z.c_str(), UT_UTF8));
}

std::string cannot(std::string_view from, std::string_view to) {
  return "units \"" + shown_text(from) + "\" cannot be converted to \"" + shown_text(to) + "\"";
}

// The linear change a converter makes; a fault when it is not linear (logarithmic units).
UnitsChange linear(const cv_converter* c) {
  UnitsChange u;
  u.offset = cv_convert_double(c, 0.0);
  u.scale = cv_convert_double(c, 1.0) - u.offset;
  const double probe = cv_convert_double(c, 1000.0), line = 1000.0 * u.scale + u.offset;
  const double size = std::max({std::abs(probe), std::abs(line), std::abs(u.offset)});
  if (!std::isfinite(u.scale) || !std::isfinite(u.offset) || !std::isfinite(probe) ||
      std::abs(probe - line) > 1e-9 * size) {
    u.fault = "not a linear change";
  }
  return u;
}

// The change between two units of the same kind; a fault when they are of
// different kinds or the change is not linear.
UnitsChange between(const ut_unit* from, const ut_unit* to) {
  if (!ut_are_convertible(from, to)) return {1.0, 0.0, "of different kinds"};
  const ConverterPtr c(ut_get_converter(const_cast<ut_unit*>(from), const_cast<ut_unit*>(to)));
  if (!c) return {1.0, 0.0, "of different kinds"};
  return linear(c.get());
}

// The units of climate files the program's conversions meet most, answered
// without reading the units database (which takes milliseconds and millions
// of instructions at the first file): each spelling stands for one unit, and
// every change between two of these units is tabled as the database gives it
// (the scale and offset of `linear` on its converter, to the last bit; the
// flux rule of units_change included). A unit into itself is no change; two
// other tabled units without a row do not convert. The units tests check
// every pair of spellings against the database.
enum class Tabled : unsigned char {
  K, degC, Pa, hPa, m_per_s, mm_per_day, m, mm, km, dam, one, percent, kg_m2_s, W_m2
};

struct TabledSpelling {
  std::string_view text;
  Tabled unit;
};
constexpr TabledSpelling kTabledSpellings[] = {
    {"K", Tabled::K},
    {"degC", Tabled::degC},
    {"deg_C", Tabled::degC},
    {"Celsius", Tabled::degC},
    {"Pa", Tabled::Pa},
    {"hPa", Tabled::hPa},
    {"mb", Tabled::hPa},    // a spelling of climate files (kSpellings)
    {"mbar", Tabled::hPa},  // the database's millibar is its hectopascal, to the bit
    {"m/s", Tabled::m_per_s},
    {"m s-1", Tabled::m_per_s},
    {"mm/day", Tabled::mm_per_day},
    {"mm day-1", Tabled::mm_per_day},
    {"m", Tabled::m},
    {"gpm", Tabled::m},  // a spelling of climate files (kSpellings)
    {"mm", Tabled::mm},
    {"km", Tabled::km},
    {"dam", Tabled::dam},
    {"1", Tabled::one},
    {"fraction", Tabled::one},  // a spelling of climate files (kSpellings)
    {"%", Tabled::percent},
    {"kg m-2 s-1", Tabled::kg_m2_s},
    {"kg/m2/s", Tabled::kg_m2_s},
    {"W m-2", Tabled::W_m2},
    {"W/m2", Tabled::W_m2},
};

struct TabledRow {
  Tabled from, to;
  double scale, offset;
};
constexpr TabledRow kTabledRows[] = {
    {Tabled::K, Tabled::degC, 1.0, -273.15},
    {Tabled::degC, Tabled::K, 1.0, 273.15},
    {Tabled::Pa, Tabled::hPa, 0.01, 0.0},
    {Tabled::hPa, Tabled::Pa, 100.0, 0.0},
    {Tabled::m_per_s, Tabled::mm_per_day, 86400000.0, 0.0},
    {Tabled::mm_per_day, Tabled::m_per_s, 1.1574074074074074e-08, 0.0},
    {Tabled::m, Tabled::mm, 1000.0, 0.0},
    {Tabled::m, Tabled::km, 0.001, 0.0},
    {Tabled::m, Tabled::dam, 0.1, 0.0},
    {Tabled::mm, Tabled::m, 0.001, 0.0},
    {Tabled::mm, Tabled::km, 1e-06, 0.0},
    {Tabled::mm, Tabled::dam, 0.0001, 0.0},
    {Tabled::km, Tabled::m, 1000.0, 0.0},
    {Tabled::km, Tabled::mm, 1000000.0, 0.0},
    {Tabled::km, Tabled::dam, 100.0, 0.0},
    {Tabled::dam, Tabled::m, 10.0, 0.0},
    {Tabled::dam, Tabled::mm, 10000.0, 0.0},
    {Tabled::dam, Tabled::km, 0.01, 0.0},
    {Tabled::one, Tabled::percent, 100.0, 0.0},
    {Tabled::percent, Tabled::one, 0.01, 0.0},
    // a mass flux of water into a depth per time (divided by 1000 kg m-3)
    {Tabled::kg_m2_s, Tabled::m_per_s, 0.001, 0.0},
    {Tabled::kg_m2_s, Tabled::mm_per_day, 86400.0, 0.0},
};

std::optional<Tabled> tabled_unit(std::string_view text) {
  for (const TabledSpelling& t : kTabledSpellings) {
    if (t.text == text) return t.unit;
  }
  return std::nullopt;
}

// The change between two tabled units (`from` and `to` trimmed); nullopt when
// either is not tabled.
std::optional<UnitsChange> tabled_change(std::string_view from, std::string_view to) {
  const std::optional<Tabled> a = tabled_unit(from), b = tabled_unit(to);
  if (!a || !b) return std::nullopt;
  if (*a == *b) return UnitsChange{};
  for (const TabledRow& r : kTabledRows) {
    if (r.from == *a && r.to == *b) return UnitsChange{r.scale, r.offset, {}};
  }
  return UnitsChange{1.0, 0.0, cannot(from, to)};
}

}  // namespace

UnitsChange units_change_by_database(std::string_view from_text, std::string_view to_text) {
  const std::string_view from = trimmed(from_text), to = trimmed(to_text);
  if (from.empty()) return {};
  UnitSystem& units = unit_system();
  const std::lock_guard<std::mutex> hold(units.lock());
  if (!units.get()) return {1.0, 0.0, cannot(from, to) + ": the units database cannot be read"};
  const UnitPtr a = parse(units.get(), from), b = parse(units.get(), to);
  if (!a || !b) return {1.0, 0.0, cannot(from, to) + ": \"" + shown_text(!a ? from : to) + "\" is not a known unit"};
  if (ut_are_convertible(a.get(), b.get())) {
    UnitsChange u = between(a.get(), b.get());
    if (!u.ok()) u = {1.0, 0.0, cannot(from, to) + ": " + u.fault};
    return u;
  }
  // A mass flux into a depth per time: a flux of water.
  const UnitPtr flux = parse(units.get(), kMassFlux), depth = parse(units.get(), kDepthPerTime);
  if (flux && depth && ut_are_convertible(a.get(), flux.get()) && ut_are_convertible(depth.get(), b.get())) {
    const UnitsChange in = between(a.get(), flux.get()), out = between(depth.get(), b.get());
    if (in.ok() && out.ok()) {
      return {in.scale / kWaterDensity * out.scale, in.offset / kWaterDensity * out.scale + out.offset, {}};
    }
  }
  return {1.0, 0.0, cannot(from, to)};
}

UnitsChange units_change(std::string_view from_text, std::string_view to_text) {
  const std::string_view from = trimmed(from_text), to = trimmed(to_text);
  if (from.empty()) return {};
  if (std::optional<UnitsChange> u = tabled_change(from, to)) return *u;
  return units_change_by_database(from, to);
}

bool units_database_read() { return database_read.load(); }

std::vector<std::string_view> tabled_units() {
  std::vector<std::string_view> out;
  for (const TabledSpelling& t : kTabledSpellings) out.push_back(t.text);
  return out;
}

void apply_units_change(const UnitsChange& c, double* values, std::size_t n, double missing) {
  for (std::size_t k = 0; k < n; ++k) {
    const double v = values[k];
    if (v == missing || std::isnan(v)) continue;
    values[k] = v * c.scale + c.offset;
  }
}

}  // namespace vantor
