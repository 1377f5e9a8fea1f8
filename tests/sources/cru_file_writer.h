// Writes CRU climatology files in their exact layout: two header lines, then
// monthly maps of 360 lines (northernmost row first) of 720 five-column integers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "text/number_format.h"

namespace vantor::test {

inline constexpr int kCruFileLon = 720;
inline constexpr int kCruFileLat = 360;

// value(month, i, j) is the stored integer (the quantity times its divisor,
// -9999 for no data) of the cell at longitude index i (1..720, the cell
// centred at 0.25 degrees east first) and latitude row j (1..360, the
// southernmost row first) in month 1..12. Writes `months` maps (12 for a
// whole file; fewer for a file that ends early). A whole file takes about
// 15 MB and well under a second.
template <class ValueFn>
void write_cru_file(const std::string& path, ValueFn value, int months = 12) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  std::string line;
  line.reserve(kCruFileLon * 5 + 1);
  std::fputs("CRU 0.5 degree climatology 1981-1990\n", f);
  std::fputs("720 x 360, 12 months, north to south\n", f);
  for (int m = 1; m <= months; ++m) {
    for (int j = kCruFileLat; j >= 1; --j) {
      line.clear();
      for (int i = 1; i <= kCruFileLon; ++i) append_int(line, static_cast<long long>(value(m, i, j)), 5);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
    }
  }
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace vantor::test
