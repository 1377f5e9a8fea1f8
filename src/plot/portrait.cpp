// The portrait of every comparison.
#include "plot/portrait.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "plot/colour_map.h"
#include "plot/taylor_diagram.h"
#include "plot/text_painter.h"
#include "text/pi_constants.h"

namespace vantor::plot {

namespace {

// NaN marks a cell with no run and a median of a row with no finite value.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kMargin = 20.0;
constexpr double kLabelWidth = 360.0;
constexpr double kCellW = 118.0;
constexpr double kCellH = 36.0;
constexpr double kTitleH = 56.0;
constexpr double kHeaderH = 150.0;
constexpr double kLegendH = 110.0;

// Takes the vector by value so sorting leaves the caller's row untouched, and ignores non-finite
// values. For example, {4, NaN, 2, 6} gives 4 and {2, 4} gives 3.
double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); }), v.end());
  if (v.empty()) return kNone;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The smallest of 0.1, 0.2, 0.25, 0.5, 1, 2, 2.5, 5, ... that covers `v`.
double nice_limit(double v) {
  // Example: 0.37 passes 0.1, 0.2 and 0.25 and stops at 0.5. The 1e-12 tolerance lets a value that
  // is a step apart from rounding match that step. Past twelve decades the value itself is
  // returned.
  double scale = 0.1;
  for (int guard = 0; guard < 12; ++guard, scale *= 10.0)
    for (const double m : {1.0, 2.0, 2.5, 5.0})
      if (m * scale >= v - 1e-12) return m * scale;
  return v;
}

// Zero and magnitudes from 0.01 up to 1e5 get fixed notation, with 3, 2 or 1 decimals as the
// magnitude passes 1 and 100. Everything else gets two-decimal scientific notation. For example,
// 0.5 gives "0.500", 12.3456 gives "12.35" and 250000 gives "2.50e+05".
std::string number(double v) {
  char buf[32];
  const double a = std::abs(v);
  if (a != 0.0 && (a < 0.01 || a >= 1.0e5))
    std::snprintf(buf, sizeof buf, "%.2e", v);
  else
    std::snprintf(buf, sizeof buf, "%.*f", a < 1.0 ? 3 : (a < 100.0 ? 2 : 1), v);
  return buf;
}

std::string percent(double rel) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.0f %%", 100.0 * rel);
  return std::string(buf) == "-0 %" || std::string(buf) == "+0 %" ? "0 %" : buf;
}

}  // namespace

// Everything before the first '('. With no '(' the whole label is returned.
std::string level_number(const std::string& level) { return level.substr(0, level.find('(')); }

Portrait portrait_of(const std::vector<MetricsRow>& rows) {
  Portrait p;
  std::map<std::tuple<int, std::string, std::string, std::string>, std::size_t> row_of;  // page, quantity, period, level
  std::map<std::string, std::size_t> column_of;
  struct At {
    std::size_t row, column;
    double rmsd;
  };
  std::vector<At> cells;
  std::set<std::pair<std::size_t, std::string>> used;
  for (const MetricsRow& r : rows) {
    if (!same_quantity(r)) continue;
    // One row per page, quantity, period and level number: the runs of a
    // page that show what the reference shows share a row.
    const std::string quantity = r.units.empty() ? r.field : r.units;
    const auto key = std::make_tuple(r.page, quantity, r.period, level_number(r.level));
    auto [it, added] = row_of.emplace(key, p.rows.size());
    if (added) {
      // A row whose period and level number match the reference's is labelled with the reference's
      // field name.
      const bool as_reference =
          r.period == r.reference_period && level_number(r.level) == level_number(r.reference_level);
      std::string label = (as_reference ? r.reference_field : r.field) + "   " + r.period;
      if (!r.level.empty()) label += "   lev " + level_number(r.level);
      p.rows.push_back({r.page, label, r.reference});
    }
    // The same run twice in a row (another ensemble statistic, say) gets a column of its own.
    std::string column = r.run;
    // A run appearing again in the same row becomes "run (2)", then "run (3)". Columns are shared
    // across rows by this name, and the used set keeps every (row, column) pair to a single cell.
    for (int n = 2; used.count({it->second, column}); ++n) column = r.run + " (" + std::to_string(n) + ")";
    used.insert({it->second, column});
    auto [ct, cadded] = column_of.emplace(column, p.columns.size());
    if (cadded) p.columns.push_back(column);
    cells.push_back({it->second, ct->second, r.m.rmsd});
  }
  p.rmsd.assign(p.rows.size(), std::vector<double>(p.columns.size(), kNone));
  // Copied from the NaN-filled matrix so relative has the same shape before values are filled in.
  p.relative = p.rmsd;
  for (const At& a : cells) p.rmsd[a.row][a.column] = a.rmsd;
  double largest = 0.0;
  for (std::size_t r = 0; r < p.rows.size(); ++r) {
    const double med = median(p.rmsd[r]);
    for (std::size_t c = 0; c < p.columns.size(); ++c) {
      const double v = p.rmsd[r][c];
      // relative is v over the row's median, minus 1. For example, with a median of 2.0 and v of
      // 2.5 it is +0.25. A row whose median is not finite or not positive keeps NaN throughout.
      if (std::isfinite(v) && std::isfinite(med) && med > 0.0) {
        p.relative[r][c] = v / med - 1.0;
        largest = std::max(largest, std::abs(p.relative[r][c]));
      }
    }
  }
  // The 0.1 floor keeps the scale at least ±10 %. A largest departure of 0.3 gives a limit of 0.5.
  p.limit = nice_limit(std::max(largest, 0.1));
  return p;
}

Box PortraitGeometry::cell(std::size_t row, std::size_t column) const {
  return {left + cell_w * static_cast<double>(column), top + cell_h * static_cast<double>(row), cell_w, cell_h};
}

Box PortraitGeometry::row_label(std::size_t row) const {
  // The label box runs from the margin to 6 units short of the first cell.
  return {kMargin, top + cell_h * static_cast<double>(row), left - kMargin - 6.0, cell_h};
}

PortraitGeometry portrait_geometry(const Portrait& p) {
  PortraitGeometry g;
  g.cell_w = kCellW;
  g.cell_h = kCellH;
  g.left = kMargin + kLabelWidth;
  g.top = kTitleH + kHeaderH;
  const double cols = static_cast<double>(std::max<std::size_t>(p.columns.size(), 1));
  // At least one column and one row are reserved, and the width is at least 900, so an empty
  // portrait still has room for its message and legend.
  g.width = std::max(g.left + kCellW * cols + 110.0, 900.0);
  g.height = g.top + kCellH * static_cast<double>(std::max<std::size_t>(p.rows.size(), 1)) + kLegendH;
  return g;
}

void draw_portrait(cairo_t* cr, const Portrait& p, const PortraitGeometry& g) {
  TextPainter text;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  text.text(cr, kMargin, 30.0, "RMS difference from each page's reference, relative to the median of its row",
            {17.0, Align::kLeft, g.width - 2.0 * kMargin, true});
  text.text(cr, kMargin, 50.0, "rows: field, period, level (page); columns: runs; the reference is panel 1 of the page",
            {12.5, Align::kLeft, g.width - 2.0 * kMargin});

  // Column heads, slanted.
  for (std::size_t c = 0; c < p.columns.size(); ++c) {
    const Box b = g.cell(0, c);
    cairo_save(cr);
    // Each head is rotated by -π/5 about a point just above and right of its column's centre, with
    // its length limited to allow for the slant.
    cairo_translate(cr, b.x + b.w / 2.0 + 4.0, g.top - 8.0);
    cairo_rotate(cr, -kPi / 5.0);
    text.text(cr, 0.0, 0.0, p.columns[c], {13.0, Align::kLeft, kHeaderH * 1.35});
    cairo_restore(cr);
  }
  // Rows: label and cells.
  for (std::size_t r = 0; r < p.rows.size(); ++r) {
    const Box lb = g.row_label(r);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    text.text(cr, lb.x + lb.w, lb.y + 15.0, p.rows[r].label, {13.0, Align::kRight, lb.w - 40.0});
    text.text(cr, lb.x + lb.w, lb.y + 29.0,
              "page " + std::to_string(p.rows[r].page) + ", against " + p.rows[r].reference,
              {10.0, Align::kRight, lb.w - 40.0});
    for (std::size_t c = 0; c < p.columns.size(); ++c) {
      const Box b = g.cell(r, c);
      const double rel = p.relative[r][c];
      const double v = p.rmsd[r][c];
      // Light grey marks an RMS difference with no relative value because the row's median is
      // unusable. White marks no run. Otherwise rel maps from -limit to 0 and from +limit to 1,
      // clamped; for example, limit 0.5 and rel 0.25 give 0.75.
      Rgb fill{0.93, 0.93, 0.93};
      if (std::isfinite(rel))
        fill = diverging_colour(std::clamp(0.5 + 0.5 * rel / p.limit, 0.0, 1.0));
      else if (!std::isfinite(v))
        fill = {1.0, 1.0, 1.0};
      cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
      cairo_rectangle(cr, b.x, b.y, b.w, b.h);
      cairo_fill(cr);
      // White text on fills darker than lightness 55, black text otherwise.
      const bool dark = lightness(fill) < 55.0;
      cairo_set_source_rgb(cr, dark ? 1.0 : 0.0, dark ? 1.0 : 0.0, dark ? 1.0 : 0.0);
      if (std::isfinite(v)) {
        text.text(cr, b.x + b.w / 2.0, b.y + 16.0, number(v), {12.5, Align::kCentre, b.w - 6.0, true});
        if (std::isfinite(rel)) text.text(cr, b.x + b.w / 2.0, b.y + 30.0, percent(rel), {10.5, Align::kCentre});
      }
    }
  }
  // The grid over the cells.
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_set_line_width(cr, 1.0);
  // Draws rows+1 horizontal and columns+1 vertical lines, all stroked as one path at 511.
  for (std::size_t r = 0; r <= p.rows.size(); ++r) {
    cairo_move_to(cr, g.left, g.top + g.cell_h * static_cast<double>(r));
    cairo_line_to(cr, g.left + g.cell_w * static_cast<double>(p.columns.size()),
                  g.top + g.cell_h * static_cast<double>(r));
  }
  for (std::size_t c = 0; c <= p.columns.size(); ++c) {
    cairo_move_to(cr, g.left + g.cell_w * static_cast<double>(c), g.top);
    cairo_line_to(cr, g.left + g.cell_w * static_cast<double>(c),
                  g.top + g.cell_h * static_cast<double>(p.rows.size()));
  }
  cairo_stroke(cr);
  if (p.rows.empty()) {
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    text.text(cr, g.left, g.top + 20.0, "no page compares panels of one quantity", {13.0});
  }

  // Legend: the diverging scale from -limit to +limit.
  const double ly = g.top + g.cell_h * static_cast<double>(std::max<std::size_t>(p.rows.size(), 1)) + 30.0;
  const double lw = 420.0, lh = 16.0;
  const double lx = g.left;
  const int steps = 40;
  // Forty swatches sampled at their centres. Each is 0.5 units wider than its share so no seams
  // show between neighbours.
  for (int s = 0; s < steps; ++s) {
    const Rgb c = diverging_colour((s + 0.5) / steps);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, lx + lw * s / steps, ly, lw / steps + 0.5, lh);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, lx, ly, lw, lh);
  cairo_stroke(cr);
  // Five ticks from -limit to +limit. For example, a limit of 0.5 labels -50 %, -25 %, 0 %, +25 %
  // and +50 %.
  for (int t = 0; t <= 4; ++t) {
    const double x = lx + lw * t / 4.0;
    cairo_move_to(cr, x, ly + lh);
    cairo_line_to(cr, x, ly + lh + 4.0);
    cairo_stroke(cr);
    text.text(cr, x, ly + lh + 17.0, percent(p.limit * (t - 2) / 2.0), {11.0, Align::kCentre});
  }
  text.text(cr, lx, ly + lh + 38.0,
            "RMS difference relative to the row's median: blue closer to the reference, red farther; "
            "cell: RMS difference (units of the field) and its departure",
            {11.5, Align::kLeft, g.width - lx - kMargin});
  text.text(cr, lx - 10.0, ly + lh - 3.0, "closer", {11.5, Align::kRight});
  text.text(cr, lx + lw + 10.0, ly + lh - 3.0, "farther", {11.5, Align::kLeft});
  cairo_restore(cr);
}

}  // namespace vantor::plot
