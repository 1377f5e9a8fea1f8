// One panel drawn on a page: titles, filled-contour map with outlines, colour bar and zonal profile.
#pragma once

#include <string>

#include <cairo.h>

#include "plot/coastline.h"
#include "plot/contour_levels.h"
#include "plot/land_mask_file.h"
#include "plot/map_painter.h"
#include "plot/page_layout.h"
#include "plot/page_scales.h"
#include "plot/panel_block.h"
#include "plot/plotted_quantity.h"
#include "plot/text_painter.h"
#include "plot/zonal_profile.h"

namespace vantor::plot {

// Prepares a panel once (its quantity, levels, axis) and draws it on any
// number of pages (a PNG page and the PDF page, say). Work arrays are kept
// from panel to panel.
class PanelPainter {
 public:
  explicit PanelPainter(const LandMask96& mask) : mask_(mask) {}

  // Evaluate the panel's quantity and choose its levels and colour map. The
  // expression must be compiled. Warnings (an unusable cint=, points where the
  // expression has no value, an unusable zonal axis) go to standard output,
  // naming the page and panel. With `shared` the panel is drawn with the
  // levels of its page's quantity (see page_scales.h) instead of its own.
  void prepare(const PanelBlock& b, int page, int panel, const PanelScale* shared = nullptr);

  // Draw the prepared panel as panel k of `layout`.
  void draw(cairo_t* cr, const PageLayout& layout, int k, const PanelBlock& b);

  const PlottedQuantity& quantity() const { return q_; }
  const ContourLevels& levels() const { return levels_; }
  const ProfileAxis& axis() const { return axis_; }
  // True when the prepared panel is drawn as lines over latitude (see latitude_plot.h).
  bool latitude_only() const { return latitude_only_; }

 private:
  const LandMask96& mask_;
  PlottedQuantity q_;
  ContourLevels levels_;
  ProfileAxis axis_;
  bool latitude_only_ = false;
  MapPainter map_;
  CoastlinePainter coast_;
  TextPainter text_;
};

}  // namespace vantor::plot
