// Placement of a longitude-latitude grid known by its coordinates: columns rolled to start at longitude 0,
// rows turned south to north, cell edges of both in degrees, and whether a grid is the catalogue's own.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace vantor {

// Coordinates closer than this (degrees) are taken as equal: cell edges that
// meet, a cyclic duplicate column, a grid equal to the catalogue's.
inline constexpr double kCoordTolerance = 1.0e-4;

// Why `values` is not strictly monotonic (a value not finite, or the first
// value that does not continue the direction of the first two), empty when
// it is. The text names the offending index, counted from 0.
std::string monotonic_fault(std::span<const double> values);

// One horizontal axis in placed order: columns west to east from the
// smallest longitude at or east of 0 (modulo 360), or rows south to north.
struct AxisPlacement {
  std::vector<int> source;      // file index of each placed column or row
  std::vector<double> centres;  // placed centres, degrees (longitudes in 0..360)
  std::vector<double> edges;    // source.size() + 1 cell edges, degrees, ascending
  std::string fault;            // why the axis cannot be placed; empty when it can
  bool ok() const { return fault.empty(); }
  int size() const { return static_cast<int>(source.size()); }
};

// Places longitudes (degrees east, file order, strictly monotonic) with their
// cell bounds (lower and upper bound of each cell in turn, in either order;
// empty when the file has none). A last column one full turn from the first
// (0 and 360, -180 and 180) repeats it and is dropped. The columns must go
// round the whole circle. Without bounds the edges lie midway between
// neighbouring centres, across longitude 0 too; with bounds every cell holds
// its centre and meets its neighbours. The first edge may lie west of 0 (a
// cell centred on longitude 0 starts half a cell before it); the last edge is
// the first plus 360.
AxisPlacement place_longitudes(std::span<const double> lon, std::span<const double> bounds = {});

// Places latitudes (degrees north, file order, strictly monotonic, inside
// -90..90) with their cell bounds as for longitudes. Rows run south to north.
// Without bounds the edges lie midway between neighbouring centres; the
// outer cells, reaching half a cell beyond the outer centres, must come within
// half their width of the poles and are then taken to reach them (the outer
// rows of a Gaussian grid cover the polar caps). With bounds every cell holds
// its centre, meets its neighbours and lies inside -90..90, and the outer
// edges, as given, must come within half their cell's width of the poles.
AxisPlacement place_latitudes(std::span<const double> lat, std::span<const double> bounds = {});

// Places one horizontal slice of `file_nlon` x `file_nlat` values as read
// from the file (`lon_fastest`: the longitude index varies fastest, as in a
// variable whose latitude dimension comes before its longitude dimension) into
// `out`: lon.size() x lat.size() values, longitude index fastest, in placed
// order. A pure copy: every value lands unchanged.
void place_slice(const double* raw, int file_nlon, int file_nlat, bool lon_fastest, const AxisPlacement& lon,
                 const AxisPlacement& lat, double* out);

// Whether longitudes and latitudes (degrees, file order) equal those of the
// grid catalogue for their sizes within kCoordTolerance: columns eastward
// from longitude 0 with the first cell starting there (the geometry every
// history field of the model is placed on), rows south to north.
bool on_catalogue_grid(std::span<const double> lon, std::span<const double> lat);
// The same for one axis alone.
bool catalogue_longitudes(std::span<const double> lon);
bool catalogue_latitudes(std::span<const double> lat);

}  // namespace vantor
