// What a read says about where its field came from: the title, the model
// kind, the levels and the time samples of the file (or other source) read,
// and the files it was read from. Every read returns one with its field;
// titles, level and period labels and the listing take it from there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

struct SourceDescription {
  Title80 title;              // the file's title, or the name a source or a derivation gives the field
  FixedText<8> model_kind;    // "SRF" or "CCM" for history files; blank for other sources
  // One value per level, as the panel title prints it (rounded): 1000 x the
  // level coordinate on the model's own files and for sigma or hybrid levels
  // (a + b), the pressure in hPa on pressure levels. Empty: a single level
  // without a coordinate, printed as 1000.
  std::vector<double> level_values;
  // The time samples: start and end of each, in days of the file's own time
  // axis (midpoints between samples when the file has no bounds).
  std::vector<double> sample_begin, sample_end;
  // Periods 1..12 are calendar months (January is 1, whatever the samples'
  // order or gaps): files read by their coordinates. Otherwise a period is
  // the sample of that index.
  bool calendar_periods = false;
  // The files the field's values came from, each once, in the order first read.
  std::vector<std::string> files;

  SourceDescription() {
    title.assign("");
    model_kind.assign("");
  }

  int levels() const { return std::max<int>(1, static_cast<int>(level_values.size())); }
  // The title value of level `level` (1-based, limited to the levels there are).
  double level_value(int level) const {
    if (level_values.empty()) return 1000.0;
    const int k = std::clamp(level, 1, static_cast<int>(level_values.size()));
    return level_values[static_cast<std::size_t>(k - 1)];
  }
  int samples() const { return static_cast<int>(sample_end.size()); }

  // Twelve samples, the months of a 365-day year in days from 1 January:
  // what a monthly climatology read from another source describes.
  void set_calendar_months() {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    sample_begin.clear();
    sample_end.clear();
    double t = 0.0;
    for (int d : kDays) {
      sample_begin.push_back(t);
      t += d;
      sample_end.push_back(t);
    }
  }

  // A read took values from `path`.
  void read_from(std::string_view path) {
    if (std::find(files.begin(), files.end(), path) == files.end()) files.emplace_back(path);
  }

  // A later read into the same description: what it says of its source
  // (title, model kind, levels, samples, how periods are counted) replaces
  // what the earlier one said; the files it read join those named before.
  void take(const SourceDescription& later) {
    title = later.title;
    model_kind = later.model_kind;
    level_values = later.level_values;
    sample_begin = later.sample_begin;
    sample_end = later.sample_end;
    calendar_periods = later.calendar_periods;
    for (const std::string& f : later.files) read_from(f);
  }
};

}  // namespace vantor
