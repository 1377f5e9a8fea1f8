// One panel block of the plot file as read: titles, layout, fields, plotted expression, zonal means.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "plot/expression.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor::plot {

// The integer a field holds where nothing is to be drawn.
inline constexpr std::int32_t kBlank = -9999;
// Kept for a field entry the file could not write (asterisks): drawn blank too.
inline constexpr std::int32_t kUnwritten = INT32_MIN;
// Most fields one panel declares, and the longest zonal-mean profile.
inline constexpr int kMaxNames = 3;
inline constexpr int kMaxRows = 999;
inline constexpr int kMaxColumns = 999;

// One field of a panel: "real NAME(nlon,nlat)", its scale anorm, the rows of
// scaled integers, and the line that recovers its values ("NAME= 1.0001*NAME/anorm #").
struct PlotField {
  Name8 name;
  double anorm = 1.0;
  // Rows from south to north, each in the order the file stores its columns
  // (for an even nlon the first column is the one at longitude 180).
  std::array<std::int32_t, kMaxPoints> iarr;
  Expression recover;  // over (NAME, anorm)
  std::size_t recover_line = 0;
  // The integer that stands for a failed read in an older file of this
  // scale (see missing_points.h); kBlank where no point can hold one.
  std::int32_t failed_read = kBlank;

  // The field's value at point k, or false where the file holds no value
  // (-9999, unwritten, an older file's failed read, or not finite once
  // recovered). The field's name plays no part.
  bool value(int k, double& v) const;
};

// Everything one panel block holds. Sized once for the largest grid and reused.
struct PanelBlock {
  std::size_t first_line = 0;  // line number of "title='"

  FixedText<100> title;
  FixedText<100> subtitle;
  FixedText<100> subtitle2;

  int nlon = 0;
  int nlat = 0;
  int ipole = 0;       // read and kept; the renderer draws every panel on a plain frame
  bool ipole_known = false;
  int npanel = 0;
  int nname = 0;

  // Contour command lines: the first two and the joined rest (with the world-map switch).
  FixedText<200> contour1;
  FixedText<200> contour2;
  FixedText<1000> contour3;

  std::array<PlotField, kMaxNames> fields;

  // The plotted quantity: "field=EXPR #".
  FixedText<200> expr;
  std::size_t expr_line = 0;
  Expression field;

  // Zonal means of the first field and their axis.
  double zmin = 0.0;
  double zmax = 0.0;
  int incz = 0;
  int jncz = 0;
  Units30 cunits;
  std::array<double, kMaxRows> zonfield;   // all points
  std::array<double, kMaxRows> zonfieldl;  // land
  std::array<double, kMaxRows> zonfieldo;  // ocean
};

// A zonal-mean row without a value: no point of the row (or none of its land
// or ocean points) had data.
inline constexpr double kZonalBlank = -9999.0;

// A zonal-mean value that is not drawn (a row without a value, or a value the
// file could not write).
inline bool zonal_missing(double v) { return !std::isfinite(v) || v == kZonalBlank; }

}  // namespace vantor::plot
