// Zonal-mean profiles of a field and the value axis they share over a page.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vantor {

// Largest number of latitude rows a zonal profile holds.
inline constexpr int kMaxZonRows = 1000;

// ZONARR(j, c) is zonarr[c - 1][j - 1]: column 1 all points, 2 land, 3 ocean.
// Each column is contiguous over rows 1..nlat.
using ZonArr = std::array<std::array<double, kMaxZonRows>, 3>;

// The value axis of a page's zonal profiles: bottom `zmin`, top `zmax`,
// `incz` tick intervals between them and the tick grouping `jncz` (2..5).
struct ZonalAxis {
  double zmin = 0.0;
  double zmax = 0.0;
  std::int32_t incz = 0;
  std::int32_t jncz = 0;
};

class ZonalMean {
 public:
  // Fills rows 1..nlat of the three profiles of `arr` (nlon x nlat, longitude
  // fastest) and returns the axis of the page so far. `ipan` = 1
  // starts a new page; any other value widens the range of the page so far.
  // Points without a value (equal to `vmiss`, a failed read's flag, or not
  // finite) take part in no sum: each mean is over the valid points of its
  // row. A row without valid points (valid land, valid ocean points) holds
  // -9999.0 in column 1 (2, 3) and takes no part in the axis. A page without
  // any mean so far (every point of its panels without a value) has no range
  // to scale: it gets the axis of profiles all at zero, -0.6 to 0.6 in 4
  // intervals grouped by 3, and ZMIN/ZMAX stay empty (1e20, -1e20). A range
  // that yields no usable scale writes one warning line to standard output and
  // carries on.
  // Throws Fatal when nlat exceeds kMaxZonRows or the arrays are too short.
  ZonalAxis zonmean(std::span<const double> arr, std::span<const std::int32_t> imap, ZonArr& zonarr,
                    std::int32_t ipan, std::int32_t nlon, std::int32_t nlat, double vmiss);

  // Running extremes of the means over the zonal panels of the current page.
  double ZMIN = 1.0e20;
  double ZMAX = -1.0e20;

  // Marks inside zonmean a row without land (column 2) or ocean (column 3) points.
  static constexpr double ZNONE = 1.0e20;
};

}  // namespace vantor
