// A Taylor diagram of one page.
#include "plot/taylor_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "plot/portrait.h"
#include "plot/text_painter.h"
#include "text/pi_constants.h"

namespace vantor::plot {

namespace {

// Okabe and Ito's palette.
constexpr double kPalette[][3] = {{0.90, 0.62, 0.00}, {0.34, 0.71, 0.91}, {0.00, 0.62, 0.45}, {0.94, 0.89, 0.26},
                                  {0.00, 0.45, 0.70}, {0.84, 0.37, 0.00}, {0.80, 0.47, 0.65}, {0.45, 0.45, 0.45}};

std::string fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string blank_trimmed(const std::string& s) {
  // Trims spaces only; a string of nothing but spaces gives an empty string.
  std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Axis end and tick step of the standard-deviation ratio.
void radial_axis(double largest, double& end, double& step) {
  // The axis reaches at least 1.25 and 8 % beyond the largest ratio, with the step growing with
  // that reach. For example, largest 1.6 gives want 1.728, step 0.25 and end 1.75, while largest
  // 10 gives step 10 and end 20. The 1e-9 stops an exact multiple from rounding up one step.
  const double want = std::max(1.25, largest * 1.08);
  step = want <= 2.0 ? 0.25
                     : (want <= 4.0 ? 0.5 : (want <= 8.0 ? 1.0 : std::pow(10.0, std::ceil(std::log10(want / 8.0)))));
  end = std::ceil(want / step - 1e-9) * step;
}

}  // namespace

bool same_quantity(const MetricsRow& r) {
  // When either side has units, the units must match exactly. Otherwise the field names must match
  // once spaces are trimmed.
  if (!r.units.empty() || !r.reference_units.empty()) return r.units == r.reference_units;
  return blank_trimmed(r.field) == blank_trimmed(r.reference_field);
}

void set_run_colour(cairo_t* cr, std::size_t k) {
  // The palette has 8 colours and repeats, so run index 8 is coloured like run index 0.
  const double* c = kPalette[k % (sizeof kPalette / sizeof kPalette[0])];
  cairo_set_source_rgb(cr, c[0], c[1], c[2]);
}

// The title, reference and units come from the page's first row. A point is kept only for a row of
// the same quantity with a finite ratio and correlation. Its label adds field, period or level
// only where they differ from the reference. A page with fewer than two points gets no diagram.
std::optional<TaylorDiagram> taylor_diagram_of_page(const std::vector<MetricsRow>& page_rows) {
  if (page_rows.empty()) return std::nullopt;
  TaylorDiagram d;
  const MetricsRow& first = page_rows.front();
  d.page = first.page;
  d.reference = first.reference;
  d.units = first.reference_units;
  d.title = "page " + std::to_string(first.page) + ":  " + first.reference_field + "   " + first.reference_period +
            (first.reference_level.empty() ? "" : "   lev " + first.reference_level);
  for (const MetricsRow& r : page_rows) {
    if (!same_quantity(r) || !std::isfinite(r.m.std_ratio) || !std::isfinite(r.m.corr)) continue;
    std::string label = r.run;
    if (blank_trimmed(r.field) != blank_trimmed(r.reference_field)) label += "  " + r.field;
    if (r.period != r.reference_period) label += "  " + r.period;
    if (level_number(r.level) != level_number(r.reference_level)) label += "  lev " + r.level;
    d.points.push_back({label, r.m.std_ratio, r.m.corr});
  }
  if (d.points.size() < 2) return std::nullopt;
  return d;
}

std::vector<TaylorDiagram> taylor_diagrams(const std::vector<MetricsRow>& rows) {
  std::vector<TaylorDiagram> out;
  // Groups runs of consecutive rows with the same page. Rows of one page that are not adjacent
  // give separate diagrams.
  for (std::size_t a = 0; a < rows.size();) {
    std::size_t b = a;
    while (b < rows.size() && rows[b].page == rows[a].page) ++b;
    if (auto d = taylor_diagram_of_page(std::vector<MetricsRow>(rows.begin() + a, rows.begin() + b))) out.push_back(*d);
    a = b;
  }
  return out;
}

void draw_taylor_diagram(cairo_t* cr, const TaylorDiagram& d) {
  TextPainter text;
  // Starting largest at 1 keeps the reference point, at ratio 1, inside the axis. A negative
  // correlation switches to a half circle with a smaller radius and moves the origin right to make
  // room.
  double largest = 1.0;
  bool negative = false;
  for (const TaylorPoint& p : d.points) {
    largest = std::max(largest, p.std_ratio);
    negative = negative || p.corr < 0.0;
  }
  double end = 0.0, step = 0.0;
  radial_axis(largest, end, step);
  // A quarter circle for correlations from 0 to 1, a half circle when one is negative.
  const double theta_max = negative ? kPi : kHalfPi;
  const double radius = negative ? 290.0 : 470.0;
  const double ox = negative ? 70.0 + radius : 90.0, oy = 570.0;
  const double k = radius / end;  // units per standard-deviation ratio
  // Converts a ratio and an angle into page units. y is subtracted because cairo's y axis points
  // down.
  auto at = [&](double s, double theta, double& x, double& y) {
    x = ox + k * s * std::cos(theta);
    y = oy - k * s * std::sin(theta);
  };

  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  text.text(cr, 20.0, 28.0, "Taylor diagram, " + d.title, {17.0, Align::kLeft, kTaylorWidth - 40.0, true});
  text.text(cr, 20.0, 50.0, "reference (panel 1): " + d.reference, {13.0, Align::kLeft, kTaylorWidth - 40.0});

  // Inside the outer circle only.
  cairo_save(cr);
  // Clips to the quarter or half disc so the arcs around the reference stop at the outer circle.
  cairo_new_path(cr);
  cairo_move_to(cr, ox, oy);
  cairo_arc_negative(cr, ox, oy, radius, 0.0, -theta_max);
  cairo_close_path(cr);
  cairo_clip(cr);
  // Arcs of equal centred RMS difference about the reference.
  double rx = 0.0, ry = 0.0;
  at(1.0, 0.0, rx, ry);
  cairo_set_source_rgb(cr, 0.45, 0.65, 0.45);
  cairo_set_line_width(cr, 0.9);
  const double dashes[] = {2.0, 3.0};
  cairo_set_dash(cr, dashes, 2, 0.0);
  // Arcs centred on the reference point, with radii going one ratio past end so they still cross
  // the far part of the disc. The angles π to 2π draw only the half above the axis in cairo's
  // downward-y space.
  for (double e = step; e <= end + 1.0 + 1e-9; e += step) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, rx, ry, k * e, kPi, 2.0 * kPi);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // Labels of those arcs along the upper side of the reference.
  cairo_set_source_rgb(cr, 0.30, 0.52, 0.30);
  // Each arc is labelled where it crosses the ray at 0.62π from the reference, and only when that
  // point is at least 12 units inside the outer circle.
  for (double e = step; e < end; e += step) {
    const double a = kPi * 0.62;
    const double x = rx + k * e * std::cos(a), y = ry - k * e * std::sin(a);
    if (std::hypot(x - ox, y - oy) < radius - 12.0) text.text(cr, x + 3.0, y - 2.0, fixed(e, 2), {10.0});
  }

  // Standard-deviation circles.
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 0.8);
  const double sd_dash[] = {5.0, 4.0};
  // The circle at ratio 1 is solid and darker. The colour is reset after every circle, so only
  // that circle differs.
  for (double s = step; s < end - 1e-9; s += step) {
    cairo_set_dash(cr, std::abs(s - 1.0) < 1e-9 ? nullptr : sd_dash, std::abs(s - 1.0) < 1e-9 ? 0 : 2, 0.0);
    if (std::abs(s - 1.0) < 1e-9) cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, ox, oy, k * s, 0.0, -theta_max);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  }
  cairo_set_dash(cr, nullptr, 0, 0.0);

  // Correlation rays and their labels outside the outer circle.
  const double rays[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99};
  // A half circle adds the mirrored negative rays. acos turns each correlation into its angle, and
  // labels sit just past end, aligned away from the centre. Only 0.95 and 0.99 get two decimals.
  for (int sign = 1; sign >= (negative ? -1 : 1); sign -= 2) {
    for (const double c0 : rays) {
      const double c = sign * c0;
      const double theta = std::acos(c);
      double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
      at(0.0, theta, x1, y1);
      at(end, theta, x2, y2);
      cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
      cairo_set_line_width(cr, 0.7);
      cairo_move_to(cr, x1, y1);
      cairo_line_to(cr, x2, y2);
      cairo_stroke(cr);
      double lx = 0.0, ly = 0.0;
      at(end * 1.035, theta, lx, ly);
      cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
      text.text(cr, lx, ly + 4.0, c0 == 0.95 || c0 == 0.99 ? fixed(c, 2) : fixed(c, 1),
                {11.0, std::cos(theta) >= -0.05 ? Align::kLeft : Align::kRight});
    }
  }
  {
    double lx = 0.0, ly = 0.0;
    // The axis title sits on the 45° ray for a quarter circle and at the top for a half circle.
    at(end * 1.11, negative ? kHalfPi : kPi / 4.0, lx, ly);
    cairo_save(cr);
    cairo_translate(cr, lx, ly);
    cairo_rotate(cr, negative ? 0.0 : kPi / 4.0);
    text.text(cr, 0.0, 0.0, "correlation", {13.0, Align::kCentre, 0.0, true});
    cairo_restore(cr);
  }

  // Outer circle and axes.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 1.4);
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, ox, oy, radius, 0.0, -theta_max);
  cairo_stroke(cr);
  cairo_move_to(cr, ox - (negative ? radius : 0.0), oy);
  cairo_line_to(cr, ox + radius, oy);
  if (!negative) {
    cairo_move_to(cr, ox, oy);
    cairo_line_to(cr, ox, oy - radius);
  }
  cairo_stroke(cr);
  // Standard-deviation ticks along the axis (both sides of a half circle) and up the left one.
  cairo_set_line_width(cr, 1.0);
  // Tick labels get two decimals when the step is below 0.5, as with 0.25. A half circle repeats
  // the ticks left of the origin, skipping the one at 0.
  for (double s = 0.0; s <= end + 1e-9; s += step) {
    for (int side = 1; side >= (negative ? -1 : 1); side -= 2) {
      if (side < 0 && s == 0.0) continue;
      const double x = ox + side * k * s;
      cairo_move_to(cr, x, oy);
      cairo_line_to(cr, x, oy + 5.0);
      cairo_stroke(cr);
      text.text(cr, x, oy + 19.0, fixed(s, step < 0.5 ? 2 : 1), {11.0, Align::kCentre});
    }
    if (!negative && s > 0.0) {
      cairo_move_to(cr, ox, oy - k * s);
      cairo_line_to(cr, ox - 5.0, oy - k * s);
      cairo_stroke(cr);
      text.text(cr, ox - 8.0, oy - k * s + 4.0, fixed(s, step < 0.5 ? 2 : 1), {11.0, Align::kRight});
    }
  }
  text.text(cr, ox + (negative ? 0.0 : radius / 2.0), oy + 54.0, "standard deviation / the reference's",
            {12.5, Align::kCentre});

  // The reference on the axis.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_new_sub_path(cr);
  cairo_arc(cr, rx, ry, 7.0, 0.0, 2.0 * kPi);
  cairo_fill(cr);
  text.text(cr, rx, oy + 35.0, "reference", {12.0, Align::kCentre, 0.0, true});

  // The runs: numbered points and a legend.
  const double legend_x = negative ? 2.0 * radius + 110.0 : radius + 170.0;
  double ly = 100.0;
  text.text(cr, legend_x, ly, "runs (std ratio, correlation)",
            {13.0, Align::kLeft, kTaylorWidth - legend_x - 10.0, true});
  ly += 24.0;
  for (std::size_t n = 0; n < d.points.size(); ++n) {
    const TaylorPoint& p = d.points[n];
    double x = 0.0, y = 0.0;
    // Clamping keeps acos defined for a correlation that rounding pushed just past ±1.
    at(p.std_ratio, std::acos(std::clamp(p.corr, -1.0, 1.0)), x, y);
    const std::string num = std::to_string(n + 1);
    // The same numbered marker is drawn twice: on the diagram with its number beside it, and in
    // the legend without.
    for (const auto& [cx, cy, label_at] : {std::tuple{x, y, true}, std::tuple{legend_x + 8.0, ly - 5.0, false}}) {
      set_run_colour(cr, n);
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy, 7.5, 0.0, 2.0 * kPi);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
      cairo_set_line_width(cr, 1.0);
      cairo_stroke(cr);
      if (label_at) text.text(cr, cx + 10.0, cy - 7.0, num, {14.0, Align::kLeft, 0.0, true});
    }
    text.text(cr, legend_x + 22.0, ly, num + "  " + p.label, {12.5, Align::kLeft, kTaylorWidth - legend_x - 32.0});
    text.text(cr, legend_x + 22.0, ly + 15.0, "     " + fixed(p.std_ratio, 3) + ",  " + fixed(p.corr, 3),
              {11.0, Align::kLeft});
    // Legend rows close up as runs grow: 38 units apart at most, or 480/n. For example, 20 runs
    // gives 24.
    ly += std::min(38.0, 480.0 / static_cast<double>(d.points.size()));
  }
  cairo_restore(cr);
}

}  // namespace vantor::plot
