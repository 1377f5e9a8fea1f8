// One panel drawn on a page: titles, filled-contour map with outlines, colour bar and zonal profile.
#include "plot/panel_painter.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "plot/colour_bar.h"
#include "plot/contour_commands.h"
#include "plot/latitude_plot.h"
#include "plot/map_frame.h"
#include "plot/panel_style.h"
#include "plot/significance_classes.h"
#include "plot/title_wrap.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor::plot {

namespace {

void warn(int page, int panel, const std::string& what) {
  listing_line(" Warning: page " + fmt_free(page) + ", panel " + fmt_free(panel) + ": " + what);
}

// The title (bold) and the subtitles, from the top of the panel at y0. Each
// is wrapped at blanks where it is too wide for one line: the title takes up
// to three lines and each subtitle up to two while all of them fit above the
// map; what still does not fit ends in an ellipsis.
void draw_titles(cairo_t* cr, TextPainter& text, double x, double y0, double width, double u, const PanelBlock& b) {
  const double title_size = 12.0 * u, sub_size = 10.0 * u;
  const double first = 17.0, title_step = 13.0, sub_step = 11.5, last = kMapArea.y - 2.0;  // panel units
  std::vector<std::string_view> subs;
  subs.push_back(b.subtitle.blank() ? std::string_view() : b.subtitle.content());
  if (!b.subtitle2.blank()) subs.push_back(b.subtitle2.content());
  auto wrap = [&](std::string_view s, double size, bool bold, int most) {
    return wrap_title(s, width, most, [&](std::string_view piece) { return text.width(cr, piece, size, bold); });
  };
  auto fits = [&](int title_lines, int sub_lines) {
    return first + (title_lines - 1) * title_step + title_step + (sub_lines - 1) * sub_step <= last + 1.0e-9;
  };
  const int nsubs = static_cast<int>(subs.size());
  int title_most = 1;
  while (title_most < 3 && fits(title_most + 1, nsubs)) ++title_most;
  const std::vector<std::string> title = wrap(b.title.content(), title_size, true, title_most);
  const int title_lines = std::max(1, static_cast<int>(title.size()));
  double y = y0 + first * u;
  for (const std::string& line : title) {
    text.text(cr, x, y, line, {title_size, Align::kLeft, width, true});
    y += title_step * u;
  }
  y = y0 + (first + title_lines * title_step) * u;
  int used = 0;
  for (int i = 0; i < nsubs; ++i) {
    // The later subtitles keep a line each.
    int most = 1;
    while (most < 2 && fits(title_lines, used + most + 1 + (nsubs - 1 - i))) ++most;
    for (const std::string& line : wrap(subs[static_cast<std::size_t>(i)], sub_size, false, most)) {
      text.text(cr, x, y, line, {sub_size, Align::kLeft, width});
      y += sub_step * u;
      ++used;
    }
    if (subs[static_cast<std::size_t>(i)].find_first_not_of(' ') == std::string_view::npos) {
      y += sub_step * u;  // a blank subtitle keeps its line
      ++used;
    }
  }
}

}  // namespace

void PanelPainter::prepare(const PanelBlock& b, int page, int panel, VectorRole role, const PanelBlock* v,
                           const PanelScale* shared) {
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
  // A vector panel's speed and V component are not on the scale of its contour interval, nor on the page's.
  const bool own_levels = role == VectorRole::kSecond || arrows_;
  const bool diverging = role == VectorRole::kSecond || (!arrows_ && wants_diverging(b));
  if (shared && !own_levels && !classes_) {
    levels_ = shared->levels;
    if (!shared->warning.empty()) warn(page, panel, shared->warning);
  } else {
    choose_levels(vmin, vmax, diverging, own_levels ? 0.0 : cmd.cint, levels_, warning);
    if (!warning.empty()) warn(page, panel, warning);
  }
  profile_axis(b, axis_, warning);
  if (!warning.empty()) warn(page, panel, warning);
  map_.prepare(q_);
  latitude_only_ = role == VectorRole::kNone && !classes_ && varies_only_with_latitude(q_);
}

void PanelPainter::draw(cairo_t* cr, const PageLayout& layout, int k, const PanelBlock& b) {
  const double u = layout.scale();
  const Box panel = layout.panel(k);
  const Box map = layout.map(k);
  cairo_save(cr);

  // Titles as written, each wrapped onto the lines the title area has room for.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  const double tx = panel.x + kTitleArea.x * u, tw = kTitleArea.w * u;
  draw_titles(cr, text_, tx, panel.y, tw, u, b);

  // The map: white where there is no value, bands, contour lines, outlines, frame.
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, map.x, map.y, map.w, map.h);
  cairo_fill(cr);
  if (latitude_only_) {
    // A field of latitude alone: one line plot over the map and the profile's place.
    const Box profile = layout.profile(k);
    const Box plot{map.x, map.y, profile.x + profile.w - map.x, map.h};
    // The file's land and ocean means are of the first field: drawn when the panel plots it alone.
    std::string_view expr = b.expr.blank() ? std::string_view() : b.expr.content();
    while (!expr.empty() && expr.front() == ' ') expr.remove_prefix(1);
    while (!expr.empty() && expr.back() == ' ') expr.remove_suffix(1);
    const bool first_field_alone = b.nname > 0 && !expr.empty() && expr == b.fields[0].name.content();
    draw_latitude_plot(cr, text_, plot, q_, b, first_field_alone,
                       b.cunits.blank() ? std::string_view() : b.cunits.content(), u);
    cairo_restore(cr);
    return;
  }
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
