// The model grid record: what the open history file (or the reader that wrote
// last) says about model kind, levels and time samples. The panel processor
// keeps a copy per panel line, with the title its read returned.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

inline constexpr int kMaxLevels = 100;
inline constexpr int kMaxSamples = 1000;

struct GridRecord {
  FixedText<8> CMODEL;  // "SRF" or "CCM"; blank until the first 96 x 48 file
  Title80 HTITLE;       // in a panel line's copy: the title its read returned
  std::int32_t NLEV = 0;
  std::array<double, kMaxLevels> ALEV{};      // ALEV[k-1] for level k
  std::array<double, kMaxSamples> TBEG{};     // TBEG[k-1] for sample k
  std::array<double, kMaxSamples> TEND{};
  std::int32_t NTIM = 0;
  // The files the reads since the panel processor last cleared this list
  // came from, each once, in the order first read.
  std::vector<std::string> files;

  GridRecord() {
    CMODEL.assign("");
    HTITLE.assign("");
  }

  // Twelve samples, the months of a 365-day year in days from 1 January:
  // what a monthly climatology read from another source describes.
  void set_calendar_months() {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    NTIM = 12;
    double t = 0.0;
    for (std::size_t k = 0; k < kDays.size(); ++k) {
      TBEG[k] = t;
      t += kDays[k];
      TEND[k] = t;
    }
  }

  // A read took values from `path`.
  void read_from(std::string_view path) {
    if (std::find(files.begin(), files.end(), path) == files.end()) files.emplace_back(path);
  }
};

}  // namespace vantor
