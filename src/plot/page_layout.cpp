// Geometry of a page: the grid of panels and, inside a panel, the map, profile and colour bar.
#include "plot/page_layout.h"

namespace vantor::plot {

PageLayout::PageLayout(int npanels) {
  if (npanels < 1) npanels = 1;
  columns_ = npanels <= 2 ? 1 : (npanels <= 10 ? 2 : 3);
  rows_ = (npanels + columns_ - 1) / columns_;
  scale_ = (kPageWidth - 2.0 * kPageMargin) / (columns_ * kPanelW);
  height_ = 2.0 * kPageMargin + rows_ * kPanelH * scale_;
}

Box PageLayout::panel(int k) const {
  const int r = k / columns_, c = k % columns_;
  return {kPageMargin + c * kPanelW * scale_, kPageMargin + r * kPanelH * scale_, kPanelW * scale_,
          kPanelH * scale_};
}

Box PageLayout::part(int k, const Box& b) const {
  const Box p = panel(k);
  return {p.x + b.x * scale_, p.y + b.y * scale_, b.w * scale_, b.h * scale_};
}

Box cell_box(const Box& map, int nlon, int nlat, int c, int j) {
  const double w = map.w / nlon, h = map.h / nlat;
  return {map.x + c * w, map.y + map.h - (j + 1) * h, w, h};
}

}  // namespace vantor::plot
