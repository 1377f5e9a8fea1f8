// Period, ensemble-multiplier and file labels of panel titles and listing lines.
#include "stats/labels.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "text/fixed_text.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// Month names, three characters each.
constexpr std::string_view CMON = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// The path of the run's catalogue slot; a blank path when |irun| names no slot.
const Path240& run_path(std::int32_t irun, const RunCatalogue& cat) {
  static const Path240 kNoPath;
  const long long s = std::llabs(static_cast<long long>(irun));
  if (s < 1 || s > kSlots) return kNoPath;
  return cat.slot(static_cast<int>(s));
}

// `text` padded with blanks or cut on the right to `width` characters.
std::string fit(std::string_view text, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  std::string out(text.substr(0, std::min(text.size(), w)));
  out.resize(w, ' ');
  return out;
}

// True when the content of `text` ends with `name` (a shorter content never does).
bool ends_with(std::string_view text, std::string_view name) {
  const std::string_view c = content(text);
  return c.size() >= name.size() && c.substr(c.size() - name.size()) == name;
}

// "mon: " and the month's name; a month without a name shows as M and its index.
std::string month_label(int m) {
  std::string s = "mon: ";
  if (m >= 1 && m <= 12) {
    s += CMON.substr(static_cast<std::size_t>(3 * (m - 1)), 3);
  } else {
    s += 'M';
    s += fmt_free(m);
  }
  return s;
}

// First letter of month m's name, or "?" for a month without a name.
char month_initial(int m) { return (m >= 1 && m <= 12) ? CMON[static_cast<std::size_t>(3 * (m - 1))] : '?'; }

// Three months centred on period iper of a record of nper months.
std::string season_label(int iper, int nper) {
  if (nper < 1) return "mon: ???";
  const int w = std::min(nper, iper) < 2 ? 1 : std::min(iper, nper);
  std::string s = "mon: ";
  s += month_initial(((nper + w - 2) % nper) + 1);
  s += month_initial(w);
  s += month_initial((w % nper) + 1);
  return s;
}

// `v` limited to lo..hi, the lower limit winning when hi < lo.
int limit(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

std::string setper(std::int32_t iper, std::int32_t irun, const RunCatalogue& cat, const SourceDescription& source,
                   int width) {
  // Periods that are calendar months are named by their month: the samples
  // read were of that month (or season), whatever their times.
  if (source.calendar_periods) {
    if (iper < 1 || iper > 12) return fit("mon: ANNUAL", width);
    return fit(on(cat.LSEAS3) ? season_label(iper, 12) : month_label(iper), width);
  }
  // Only the first 80 characters of the path are judged.
  const FixedText<80> CH(run_path(irun, cat).view());
  const std::string_view ch = CH.view();

  if (ends_with(ch, "isccp_sim") || ends_with(ch, "ISCCP_SIM")) {
    if (iper == 0) return fit("mon: ANNUAL", width);
    return fit(iper == 1 ? "mon: JAN" : "mon: JUL", width);
  }
  for (std::string_view name : {"ts2max", "TS2MAX", "ts2min", "TS2MIN", "tpglac", "TPGLAC"}) {
    if (ends_with(ch, name)) return fit("mon: ANNUAL", width);
  }
  const int ntim = source.samples();
  const int nper = (ends_with(ch, "histobsa") || ends_with(ch, "HISTOBSA")) ? 12 : ntim;

  if (iper == 0 || iper > nper) return fit(on(cat.LMONTHS) ? "mon: ANNUAL" : "day: ANNUAL", width);

  if (!on(cat.LMONTHS)) {
    // A source without samples (read by name as twelve months) shows day 0.
    const int k = limit(iper, 1, ntim);
    std::string s = "day:";
    append_fixed(s, ntim > 0 ? source.sample_end[static_cast<std::size_t>(k - 1)] : 0.0, 6, 1);
    return fit(s, width);
  }
  std::string s = month_label(limit(iper, 1, nper));
  if (on(cat.LJANJUL)) s = month_label(limit(iper, 1, 12));
  if (on(cat.LSEAS3)) s = season_label(iper, nper);
  return fit(s, width);
}

std::string setmult(std::int32_t irun, Stat stat, int width) {
  if (irun >= 0) return fit("", width);
  const long long a = ((-static_cast<long long>(irun) - 1) % 10) + 1;
  std::string s = "mult:";
  append_int(s, a, 2);
  s += stat == Stat::stdev ? "sd" : "av";
  return fit(s, width);
}

std::string setfile(std::int32_t irun, const RunCatalogue& cat, int width) {
  const Path240& path = run_path(irun, cat);
  const long long s = std::llabs(static_cast<long long>(irun));
  if (path.blank() && s >= 1 && s <= kSlots) {
    // A run of many files is named by its pattern, its end when too long.
    const std::string& files = cat.run_options(static_cast<int>(s)).files;
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    return fit(files.size() > w ? std::string_view(files).substr(files.size() - w) : std::string_view(files), width);
  }
  const int b = path.lenchr();
  const int c = std::max(b - width + 1, 1);
  return fit(path.sub(static_cast<std::size_t>(c), static_cast<std::size_t>(b)), width);
}

}  // namespace vantor
