// Area-conservative averaging of a field on a regular longitude-latitude grid
// of its own (given by its cell edges in degrees) onto the 96 x 48 standard grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/arrays.h"

namespace vantor {

// A target cell without any valid source value gets kMissing (text/arrays.h).

// The cells of a target grid: longitude edges in radians (n + 1 values from 0
// to 2 pi, eastward) and the sines of the latitude edges (m + 1 values from -1
// to 1, south to north).
struct RegridTarget {
  std::vector<double> lon_edges;
  std::vector<double> sin_lat_edges;

  int nlon() const { return static_cast<int>(lon_edges.size()) - 1; }
  int nlat() const { return static_cast<int>(sin_lat_edges.size()) - 1; }
  bool operator==(const RegridTarget&) const = default;

  // The standard grid's cells as the overlay map places them when 96 x 48 is
  // the coarse side of a pair: longitude edges from the grid catalogue, first
  // column starting at longitude 0; latitude edges at the mean of the
  // neighbouring Gaussian latitudes' sines.
  static RegridTarget standard();
};

// One source part of a target cell: the source cell (0-based, longitude
// fastest) and the area of their overlap on the unit sphere.
struct RegridOverlap {
  std::int64_t cell;
  double area;
};

// The overlaps between the cells of one source grid and a target grid, built
// once per pair of edges. An overlap's area is the product of a longitude
// overlap (radians) and a difference of sines of latitude, so the map is kept
// as two factors: per target column the source columns under it, per target
// row the source rows under it. Its size grows with the source's columns plus
// rows, not with its cells.
class CfRegrid {
 public:
  // `lon_edges` (nlon + 1 values, degrees): increasing, the first anywhere
  // (it is brought into 0..360 by whole turns), the last one turn after the
  // first. `lat_edges` (nlat + 1 values, degrees): increasing, from about
  // -90 to about 90; values beyond the poles count as the poles. `what`
  // names the source (file and variable) in error messages.
  CfRegrid(std::span<const double> lon_edges, std::span<const double> lat_edges, std::string_view what,
           RegridTarget target = RegridTarget::standard());

  // True when this map was built from exactly these edges and this target.
  bool matches(std::span<const double> lon_edges, std::span<const double> lat_edges,
               const RegridTarget& target = RegridTarget::standard()) const;

  int source_nlon() const { return static_cast<int>(src_lon_.size()) - 1; }
  int source_nlat() const { return static_cast<int>(src_lat_.size()) - 1; }
  std::size_t source_size() const {
    return static_cast<std::size_t>(source_nlon()) * static_cast<std::size_t>(source_nlat());
  }
  const RegridTarget& target() const { return target_; }
  std::size_t target_size() const {
    return static_cast<std::size_t>(target_.nlon()) * static_cast<std::size_t>(target_.nlat());
  }
  // Area of target cell c (0-based) on the unit sphere.
  double target_area(std::size_t c) const;
  // The source cells overlapping target cell c, by source row, then eastward.
  std::vector<RegridOverlap> overlaps(std::size_t c) const;

  // Averages `field` (source_size() values, longitude fastest, rows south to
  // north) into `out` (target_size() values): each target cell gets the mean
  // of its valid source values weighted by their overlap areas, or
  // kMissing when none is valid. A value is missing when it equals
  // `vmiss` or kMissing or is not finite (a NaN `vmiss` names no flag of
  // its own).
  void apply(std::span<const double> field, std::span<double> out, double vmiss) const;

 private:
  // One factor of an overlap: a source column (or row), its extent inside the
  // target column (or row), and that extent as a fraction of all the source
  // extents under the target column (or row).
  struct Part {
    std::int32_t src;
    double extent;
    double fraction;
  };

  std::string what_;
  std::vector<double> src_lon_, src_lat_;  // the edges as given, for matches()
  RegridTarget target_;
  // Parts of target column i: col_parts_[col_start_[i] .. col_start_[i + 1]); likewise rows.
  std::vector<Part> col_parts_, row_parts_;
  std::vector<std::int32_t> col_start_, row_start_;
};

}  // namespace vantor
