// Pattern statistics of a field against the first field of its page.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/missing_flags.h"
#include "text/fixed_text.h"

namespace vantor {

// The pattern statistics of field b against field a, over the points where
// both hold a value, each row weighed as an equal latitude band (rows south
// to north): what the listing's statistics line prints and more.
struct DifferenceNumbers {
  long long points = 0;      // points where both hold a value (none: the rest is 0)
  double abar = 0.0, bbar = 0.0;  // the means
  double rmsdf = 0.0;        // root-mean-square difference of the anomalies from each mean
  double rmsd = 0.0;         // root-mean-square difference
  double sda = 0.0, sdb = 0.0;    // the standard deviations (divisor: the weights' sum)
  double corr = 0.0;         // pattern correlation; 0 when either deviation is 1e-20 or less
  double dmean() const { return abar - bbar; }
};
DifferenceNumbers difference_numbers(std::span<const double> a, std::span<const double> b, std::int32_t nlon,
                                     std::int32_t nlat, MissingTest missing_a, MissingTest missing_b);

class DifferenceStats {
 public:
  // The 45-character line "dmean=" Abar-Bbar, "  rmsdf=" centred rms
  // difference, "  corr=" pattern correlation, each %8.3f (asterisks when too
  // wide), area-weighted as equal latitude bands south to north. A constant
  // field on either side gives corr 0.000. Only the points where both fields
  // hold a value take part (`flag_a`, `flag_b`: the flags of their reads); with
  // no such point the three numbers are "     n/a".
  // Throws Fatal when nlat exceeds 1000 or the arrays are shorter than nlon * nlat.
  std::string docorrel_line(std::span<const double> a, std::span<const double> b, std::int32_t nlon,
                            std::int32_t nlat, double flag_a = kMissing, double flag_b = kMissing);

  // Overwrites `subtitle2` with the statistics line, padded with blanks.
  template <std::size_t N>
  void docorrel(std::span<const double> a, std::span<const double> b, std::int32_t nlon, std::int32_t nlat,
                FixedText<N>& subtitle2, double flag_a = kMissing, double flag_b = kMissing) {
    subtitle2 = docorrel_line(a, b, nlon, nlat, flag_a, flag_b);
  }

  // Weight of one point of each latitude row, rows 1..nlat of the last call.
  std::array<double, 1000> DAREA{};
};

}  // namespace vantor
