// Writes monthly files of the other climate model (CCC) in their exact layout:
// per record a 70-column header line, then the values six to a line as %12.5E.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "text/number_format.h"

namespace vantor::test {

struct CccFileShape {
  int months = 12;  // records of months 1..months
  int levels = 1;   // records per month, level 1 first
  int nx = 96;      // values per row (96 or 97; the reader uses the first 96)
  int ny = 48;
};

// One header line: column 1 blank, word 1 (4 characters), word 2 (10
// columns), a blank, word 3 (4 characters), words 4 to 8 (10 columns each).
inline std::string ccc_header(const std::string& w1, long long w2, const std::string& w3, long long w4,
                              long long nx, long long ny, long long w7, long long w8) {
  std::string h = " ";
  h += (w1 + "    ").substr(0, 4);
  append_int(h, w2, 10);
  h += ' ';
  h += (w3 + "    ").substr(0, 4);
  for (long long w : {w4, nx, ny, w7, w8}) append_int(h, w, 10);
  return h;
}

// One value as printf %12.5E writes it.
inline std::string ccc_value(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%12.5E", v);
  return buf;
}

// value(month, level, i, j) at longitude index i (1..nx) and row j (1..ny).
inline void write_ccc_file(const std::string& path, const CccFileShape& shape,
                           const std::function<double(int, int, int, int)>& value) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  std::string line;
  for (int m = 1; m <= shape.months; ++m) {
    for (int l = 1; l <= shape.levels; ++l) {
      line = ccc_header("GRID", m, "  GT", l, shape.nx, shape.ny, 0, 1) + "\n";
      int k = 0;
      for (int j = 1; j <= shape.ny; ++j) {
        for (int i = 1; i <= shape.nx; ++i) {
          line += ccc_value(value(m, l, i, j));
          if (++k % 6 == 0) line += '\n';
        }
      }
      if (k % 6 != 0) line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
    }
  }
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace vantor::test
