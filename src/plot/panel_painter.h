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
#include "plot/vector_arrows.h"
#include "plot/zonal_profile.h"

namespace vantor::plot {

// A block's part in a vector panel: the first component (its V component,
// the next block, drawn as arrows over its map) or the V component itself.
enum class VectorRole { kNone, kFirst, kSecond };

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
  //
  // The first component of a vector panel (`v` its V component) is drawn as
  // the speed sqrt(U^2+V^2) with its own levels and the sequential map, with
  // arrows of (U, V) over it and a reference arrow. The V component is drawn
  // with its own levels (its contour interval is the first component's and
  // is not used) and the diverging map. Neither takes a shared scale, nor
  // does a map of significance classes.
  void prepare(const PanelBlock& b, int page, int panel, VectorRole role = VectorRole::kNone,
               const PanelBlock* v = nullptr, const PanelScale* shared = nullptr);

  // Draw the prepared panel as panel k of `layout`.
  void draw(cairo_t* cr, const PageLayout& layout, int k, const PanelBlock& b);

  const PlottedQuantity& quantity() const { return q_; }
  const ContourLevels& levels() const { return levels_; }
  const ProfileAxis& axis() const { return axis_; }
  // True when the prepared panel shows arrows, and whether it shows the classes of a significance test.
  bool arrows() const { return arrows_; }
  bool significance_classes() const { return classes_; }
  // True when the prepared panel is drawn as lines over latitude (see latitude_plot.h).
  bool latitude_only() const { return latitude_only_; }

 private:
  const LandMask96& mask_;
  PlottedQuantity q_;
  PlottedQuantity u_, v_;  // the components of a vector panel
  bool arrows_ = false;
  bool classes_ = false;
  ContourLevels levels_;
  ProfileAxis axis_;
  bool latitude_only_ = false;
  MapPainter map_;
  CoastlinePainter coast_;
  TextPainter text_;
};

}  // namespace vantor::plot
