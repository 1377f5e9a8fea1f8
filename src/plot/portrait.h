// The portrait of every comparison: one row per field, period and level (of
// one page, against that page's reference), one column per run; each cell
// coloured by the run's RMS difference relative to the median of its row on a
// diverging scale (blue closer to the reference than the row's median, red
// farther), with a legend.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "plot/metrics.h"
#include "plot/page_layout.h"

namespace vantor::plot {

struct Portrait {
  struct Row {
    int page = 0;
    std::string label;      // field, period, level
    std::string reference;  // the page's reference
  };
  std::vector<Row> rows;
  std::vector<std::string> columns;           // the runs, in order of first appearance
  std::vector<std::vector<double>> rmsd;      // [row][column]; NaN where the run is not in the row
  std::vector<std::vector<double>> relative;  // rmsd / the row's median - 1; NaN likewise
  double limit = 0.5;                         // the scale runs from -limit to +limit
};

// One row per page, period, level number and quantity, in order of first
// appearance, of the rows that compare a run with a reference of the same
// quantity (same_quantity: a panel of another field on the page is in the
// metrics but compares nothing a portrait could rank).
Portrait portrait_of(const std::vector<MetricsRow>& rows);

// The number of a level label without its value: "1(1000)" -> "1".
std::string level_number(const std::string& level);

// Where everything goes, in units (a PNG pixel each).
struct PortraitGeometry {
  double width = 0.0, height = 0.0;
  double left = 0.0, top = 0.0;  // the first cell's corner
  double cell_w = 0.0, cell_h = 0.0;
  Box cell(std::size_t row, std::size_t column) const;
  Box row_label(std::size_t row) const;
};

PortraitGeometry portrait_geometry(const Portrait& p);

void draw_portrait(cairo_t* cr, const Portrait& p, const PortraitGeometry& g);

}  // namespace vantor::plot
