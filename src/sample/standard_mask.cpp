// Finding and reading the 96 x 48 land-sea mask file.
#include "sample/standard_mask.h"

#include "core/program_data.h"
#include "text/fatal.h"
#include "text/fixed_columns.h"
#include "text/line_stream.h"

#ifndef VANTOR_SOURCE_DATA_DIR
// This fallback applies only when the build defines no source data directory.
#define VANTOR_SOURCE_DATA_DIR "data"
#endif

namespace vantor::sample {

namespace {

constexpr const char* kMaskName = "landmask_96x48.txt";

}  // namespace

std::string locate_standard_mask(const std::string& given) {
  // A given path is returned without checking that it exists.
  if (!given.empty()) return given;
  return find_program_data(kMaskName, VANTOR_SOURCE_DATA_DIR);
}

void read_standard_mask(const std::string& path, StandardMask& mask) {
  LineStream in;
  if (!in.open(path)) throw Fatal(" *** Error: cannot read the land-sea mask file " + path);
  std::string_view line;
  int row = 0;
  while (in.next(line)) {
    // The comment test comes before the carriage return is stripped. A "#" line is skipped
    // wherever it stands, even after the 48th row.
    if (!line.empty() && line[0] == '#') continue;
    // This lets files with CRLF line ends read like plain ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Once 48 rows are read, only empty or all-blank lines may follow.
    if (row == kStdLat) {
      if (line.find_first_not_of(' ') == std::string_view::npos) continue;
      throw Fatal(" *** Error: " + path + " line " + std::to_string(in.line_number()) +
                  ": more than 48 rows in the land-sea mask");
    }
    // An empty line before the 48th row fails here, since its length 0 is not 96.
    if (line.size() != static_cast<std::size_t>(kStdLon)) {
      throw Fatal(" *** Error: " + path + " line " + std::to_string(in.line_number()) +
                  ": a mask row must hold 96 digits");
    }
    for (int i = 0; i < kStdLon; ++i) {
      const char c = line[static_cast<std::size_t>(i)];
      if (c < '0' || c > '2') {
        throw Fatal(" *** Error: " + path + " line " + std::to_string(in.line_number()) +
                    ": mask codes are 0, 1 or 2, not '" + std::string(1, c) + "'");
      }
      // The first data line fills row 0, the southernmost, so the code for (i, row) lands at index
      // i + 96 * row.
      mask.code[static_cast<std::size_t>(i + kStdLon * row)] = static_cast<std::uint8_t>(c - '0');
    }
    ++row;
  }
  // Here a file that ends with fewer than 48 rows is fatal.
  if (row != kStdLat) {
    throw Fatal(" *** Error: " + path + ": the land-sea mask has " + std::to_string(row) + " rows, not 48");
  }
}

}  // namespace vantor::sample
