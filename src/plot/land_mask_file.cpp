// The project's 96 x 48 land-sea mask for continent outlines: finding and reading its file.
#include "plot/land_mask_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/program_data.h"
#include "text/fatal.h"
#include "text/line_stream.h"

#ifndef VANTOR_SOURCE_DATA_DIR
// Empty when the build defines no source data directory.
#define VANTOR_SOURCE_DATA_DIR ""
#endif

namespace vantor::plot {

namespace {

constexpr const char* kMaskName = "landmask_96x48.txt";

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

void read_land_mask(const std::string& path, LandMask96& mask) {
  // Cleared first, so that a mask whose reading throws stays marked as not loaded, even though
  // some of its codes may already have been overwritten.
  mask.loaded = false;
  LineStream in;
  if (!in.open(path)) throw Fatal(" *** Error: cannot read the land-sea mask " + path);
  auto fail = [&](const std::string& what) {
    throw Fatal(" *** Error in land-sea mask " + path + ", line " + std::to_string(in.line_number()) + ": " +
                what);
  };
  std::string_view l;
  int row = 0;
  while (in.next(l)) {
    // Comment lines may appear anywhere, even after the 48 rows; trailing spaces are trimmed
    // before the length check.
    if (!l.empty() && l[0] == '#') continue;
    while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
    // Past 48 rows only blank lines are tolerated.
    if (row >= kMaskLat) {
      if (l.empty()) continue;
      fail("more than 48 rows");
    }
    if (l.size() != static_cast<std::size_t>(kMaskLon)) fail("a row must hold 96 digits");
    for (int i = 0; i < kMaskLon; ++i) {
      const char c = l[static_cast<std::size_t>(i)];
      if (c < '0' || c > '2') fail("a code must be 0, 1 or 2");
      // Row 0 is the southernmost, so code (i, row) lands at index i + 96 * row.
      mask.code[static_cast<std::size_t>(i + kMaskLon * row)] = static_cast<std::uint8_t>(c - '0');
    }
    ++row;
  }
  if (in.failed()) throw Fatal(" *** Error: cannot read the land-sea mask " + path);
  if (row < kMaskLat)
    throw Fatal(" *** Error in land-sea mask " + path + ": " + std::to_string(row) + " rows, 48 expected");
  mask.loaded = true;
}

std::string locate_land_mask(const std::string& given) {
  if (!given.empty()) {
    if (!is_file(given)) throw Fatal(" *** Error: cannot read the land-sea mask " + given);
    return given;
  }
  // Searches for the mask by its bare file name, passing the build-time source data directory as
  // the last place to look.
  return find_program_data(kMaskName, VANTOR_SOURCE_DATA_DIR);
}

}  // namespace vantor::plot
