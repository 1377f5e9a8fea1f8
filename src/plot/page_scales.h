// One colour scale per quantity on a page: panels of the same quantity share their contour levels.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "plot/contour_levels.h"
#include "plot/page_grouping.h"
#include "plot/panel_block.h"
#include "plot/plotted_quantity.h"

namespace vantor::plot {

// What the levels of one panel depend on.
struct PanelScaleInput {
  // The quantity: the units of cunits= when the panel gives them, else the
  // field= expression without its blanks. Panels with equal keys (and the same
  // kind of map) show the same quantity: the panels of a page are compared
  // with its first (the writer adds the comparison line), so fields in the
  // same units are the same quantity from different sources (a model's
  // surface temperature beside an observed one); without units only the same
  // expression says so.
  std::string key;
  bool diverging = false;  // a difference or significance panel (see panel_style.h)
  double cint = 0.0;       // cint= of the file; 0 when none (or unusable)
  int nvalid = 0;          // points with a value, and their range
  double vmin = 0.0;
  double vmax = 0.0;
};

// The levels a panel is drawn with and the warning its choice gave (empty: none).
struct PanelScale {
  ContourLevels levels;
  std::string warning;
};

// The scale input of a prepared panel (its expression compiled, `q` its quantity).
PanelScaleInput panel_scale_input(const PanelBlock& b, const PlottedQuantity& q);

// The levels of every panel of a page. Panels with the same key and kind of
// map form one group whose levels enclose the union of their values: the
// same colour means the same value in every panel of the group. A diverging
// group gets levels symmetric about zero over the largest magnitude of any of
// its panels. A cint= is kept when the panels of the group that give one all
// give the same; when they disagree, none is used and the interval is chosen
// for the union (the warning says so). A panel of another quantity keeps its
// own levels. A warning is given to the first panel of its group only.
std::vector<PanelScale> shared_scales(std::span<const PanelScaleInput> panels);

// Read the `page.nblocks` blocks of page `page_no` of the plot file `path`
// into `block` (reused) and return their scales as shared_scales gives them.
std::vector<PanelScale> page_scales(const std::string& path, const PageEntry& page, int page_no, PanelBlock& block);

}  // namespace vantor::plot
