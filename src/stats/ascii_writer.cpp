// ASCII grid tables of 96 x 48 maps for the ice-sheet driving data.
#include "stats/ascii_writer.h"

#include <cstdio>

#include "text/arrays.h"
#include "text/fatal.h"
#include "text/number_format.h"
#include "text/text_file.h"
#include "text/whole_number.h"

namespace vantor {

namespace {

// Column heads of a twelve-map table: "  i  j" fills the six columns of the two indices, and each
// month's name ends a ten-column field, so it sits over its %10.3f value.
constexpr std::string_view kMonthHeads =
    "  i  j       JAN       FEB       MAR       APR"
    "       MAY       JUN       JUL       AUG"
    "       SEP       OCT       NOV       DEC";

}  // namespace

void AsciiWriter::asciiwrite(std::string_view name, std::span<const double> maps, std::int32_t irun,
                             std::int32_t k, const RunCatalogue& cat, const Title80& title, double flag) {
  // The header line and the row layout exist only for a single map or for twelve monthly maps, so
  // any other count is rejected before a file is created.
  if (k != 1 && k != 12) {
    throw Fatal(" *** Error in asciiwrite: " + std::string(content(name)) + " has " + fmt_free(k) +
                " maps; a table holds 1 or 12");
  }
  const std::size_t npts = static_cast<std::size_t>(kStdPoints);
  // The span must hold k whole maps of 96 x 48 points; for example, k = 12 needs at least 55296
  // values.
  if (maps.size() < npts * static_cast<std::size_t>(k)) {
    throw Fatal(" *** Error in asciiwrite: " + std::string(content(name)) + " has fewer than " +
                fmt_free(k) + " maps of 96 x 48 values");
  }

  // The name is kept in CFILEA, so the caller can read the file name of the last table after the
  // call.
  CFILEA = std::string(content(name)) + "." + "gcm." + std::string(cat.CRUNTAG.view());
  const std::string fname(CFILEA.content());

  TextFile out;
  out.create(dir_.empty() ? fname : dir_ + "/" + fname);
  out.line(fname + "     " + std::string(title.content()));
  if (k == 1) {
    out.line("  i  j     " + std::string(name));
  } else {
    out.line(kMonthHeads);
  }

  std::string line;
  line.reserve(6 + 10 * 12);
  // Latitude is the outer loop, so the lines follow longitude within each row. Each line gives
  // longitude j, then latitude i. Their point is p = (j-1) + 96(i-1); for example, j = 1, i = 2
  // gives p = 96.
  for (int i = 1; i <= kStdLat; ++i) {
    for (int j = 1; j <= kStdLon; ++j) {
      line.clear();
      append_int(line, j, 3);
      append_int(line, i, 3);
      const std::size_t p = static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(kStdLon) * (i - 1);
      if (k == 1) {
        append_whole(line, maps[p], 10);
      } else {
        // Month m of point p lies m whole maps further along, at p + 4608m.
        for (int m = 0; m < 12; ++m) append_fixed(line, maps[p + npts * static_cast<std::size_t>(m)], 10, 3);
      }
      out.line(line);
    }
  }
  out.close();

  listing_line("");
  listing_line("Written file " + fname);
  // Missing values are left out of both the sum and the count, and a map with no value left prints
  // n/a instead of dividing by zero.
  const MissingTest missing(flag);
  for (int m = 1; m <= k; ++m) {
    const std::size_t base = npts * static_cast<std::size_t>(m - 1);
    double sum = 0.0;
    long long count = 0;
    for (std::size_t p = 0; p < npts; ++p) {
      if (missing(maps[base + p])) continue;
      sum += maps[base + p];
      ++count;
    }
    line.clear();
    line += "   k=";
    append_int(line, m, 3);
    line += "   mean=";
    if (count == 0) {
      append_not_available(line, 10);
    } else {
      append_fixed(line, sum / static_cast<double>(count), 10, 3);
    }
    listing_line(line);
  }
  flush_listing();
}

}  // namespace vantor
