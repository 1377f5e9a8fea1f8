// One panel drawn on a page: titles, filled-contour map with outlines, colour bar and zonal profile.
#include "plot/panel_painter.h"

#include <cmath>

#include "plot/colour_bar.h"
#include "plot/contour_commands.h"
#include "plot/map_frame.h"
#include "plot/panel_style.h"
#include "plot/significance_classes.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor::plot {

namespace {

void warn(int page, int panel, const std::string& what) {
  listing_line(" Warning: page " + fmt_free(page) + ", panel " + fmt_free(panel) + ": " + what);
}

}  // namespace

void PanelPainter::prepare(const PanelBlock& b, int page, int panel, VectorRole role, const PanelBlock* v) {
  evaluate_plotted(b, q_);
  arrows_ = role == VectorRole::kFirst && v != nullptr;
  if (arrows_ && (v->nlon != b.nlon || v->nlat != b.nlat)) {
    warn(page, panel, "the V component is on another grid; the field is drawn without arrows");
    arrows_ = false;
  }
  if (arrows_) {
    u_ = q_;
    evaluate_plotted(*v, v_);
    vector_speed(u_, v_, q_);
  }
  classes_ = is_significance_class_map(b, q_);
  if (q_.nonfinite > 0)
    warn(page, panel, "the expression has no finite value at " + fmt_free(q_.nonfinite) +
                          " points; they are left blank");
  ContourCommands cmd;
  std::string warning;
  read_contour_commands(b.contour1.content(), b.contour2.content(), b.contour3.content(), cmd, warning);
  if (!warning.empty()) warn(page, panel, warning);
  const double vmin = q_.nvalid > 0 ? q_.vmin : std::nan("");
  const double vmax = q_.nvalid > 0 ? q_.vmax : std::nan("");
  // A vector panel's speed and V component are not on the scale of its contour interval.
  const bool own_levels = role == VectorRole::kSecond || arrows_;
  const bool diverging = role == VectorRole::kSecond || (!arrows_ && wants_diverging(b));
  choose_levels(vmin, vmax, diverging, own_levels ? 0.0 : cmd.cint, levels_, warning);
  if (!warning.empty()) warn(page, panel, warning);
  profile_axis(b, axis_, warning);
  if (!warning.empty()) warn(page, panel, warning);
  map_.prepare(q_);
}

void PanelPainter::draw(cairo_t* cr, const PageLayout& layout, int k, const PanelBlock& b) {
  const double u = layout.scale();
  const Box panel = layout.panel(k);
  const Box map = layout.map(k);
  cairo_save(cr);

  // Titles as written.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  const double tx = panel.x + kTitleArea.x * u, tw = kTitleArea.w * u;
  text_.text(cr, tx, panel.y + 17.0 * u, b.title.content(), {12.0 * u, Align::kLeft, tw, true});
  text_.text(cr, tx, panel.y + 32.0 * u, b.subtitle.content(), {10.0 * u, Align::kLeft, tw});
  if (!b.subtitle2.blank()) text_.text(cr, tx, panel.y + 46.0 * u, b.subtitle2.content(), {10.0 * u, Align::kLeft, tw});

  // The map: white where there is no value, bands, contour lines, outlines, frame.
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, map.x, map.y, map.w, map.h);
  cairo_fill(cr);
  if (classes_) {
    fill_significance_classes(cr, map, q_);
  } else {
    map_.fill(cr, map, levels_);
    map_.lines(cr, map, levels_, u);
  }
  if (b.nlon == kMaskLon && b.nlat == kMaskLat) coast_.draw(cr, map, mask_, u);
  const std::string_view units = b.cunits.blank() ? std::string_view() : b.cunits.content();
  if (arrows_) draw_vector_overlay(cr, text_, layout, k, u_, v_, units);
  draw_map_frame(cr, text_, map, b.nlon, u);

  if (classes_) draw_significance_legend(cr, text_, layout.colour_bar(k), u);
  else draw_colour_bar(cr, text_, layout.colour_bar(k), levels_, units, u);
  draw_zonal_profile(cr, text_, layout.profile(k), b, axis_, u);
  cairo_restore(cr);
}

}  // namespace vantor::plot
