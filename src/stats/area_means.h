// Area-weighted global, hemispheric and land/ocean means of a field as a one-line summary.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/missing_flags.h"
#include "text/fixed_text.h"

namespace vantor {

// The 65-character summary line of `arr` (nlon x nlat, longitude fastest):
// "globe=" mean, then " ocn=" / " land=" means, or "  sh=" / "   nh=" means
// when imap(1,1) is -1 (no land mask known), then " range=" min and max;
// every number as %8.3f (asterisks when too wide). Rows are weighted as equal
// latitude bands from the South Pole (row 1) to the North Pole. Points
// without a value (equal to `flag`, a failed read's flag, or not finite) take
// no part: each mean and the range are over the valid points of their set,
// and a set without one is written "     n/a" in the same eight columns.
// Throws Fatal when the arrays are shorter than nlon * nlat.
std::string globmean_line(std::span<const double> arr, std::span<const std::int32_t> imap,
                          std::int32_t nlon, std::int32_t nlat, double flag = kMissing);

// Overwrites `subtitle` with the summary line, padded with blanks.
template <std::size_t N>
void globmean(std::span<const double> arr, std::span<const std::int32_t> imap, FixedText<N>& subtitle,
              std::int32_t nlon, std::int32_t nlat, double flag = kMissing) {
  subtitle = globmean_line(arr, imap, nlon, nlat, flag);
}

}  // namespace vantor
