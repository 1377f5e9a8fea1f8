// Filled contours and contour lines of a panel's map, drawn with cairo.
#include "plot/map_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor::plot {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Pt {
  double x, y, f;
  std::uint32_t id;  // the node's number on the map (points on a map edge are not wrapped)
};

// The nine points of a cell in page units: centre, then SW, S, SE, E, NE, N, NW, W.
void cell_points(const Box& map, int nlon, int nlat, int c, int j, Pt p[9]) {
  const double cw = map.w / nlon, ch = map.h / nlat;
  const double x0 = map.x + c * cw, x1 = map.x + (c + 1) * cw, xm = 0.5 * (x0 + x1);
  const double ys = map.y + map.h - j * ch, yn = map.y + map.h - (j + 1) * ch, ym = 0.5 * (ys + yn);
  // Node numbers: cell centres, then corners and west sides ((nlon+1) per
  // row), then south sides (nlon per row).
  const std::uint32_t w = static_cast<std::uint32_t>(nlon + 1);
  const std::uint32_t corners = static_cast<std::uint32_t>(nlon * nlat);
  const std::uint32_t wests = corners + w * static_cast<std::uint32_t>(nlat + 1);
  const std::uint32_t souths = wests + w * static_cast<std::uint32_t>(nlat);
  const std::uint32_t uc = static_cast<std::uint32_t>(c), uj = static_cast<std::uint32_t>(j);
  auto corner = [&](std::uint32_t cc, std::uint32_t jj) { return corners + cc + w * jj; };
  auto west = [&](std::uint32_t cc, std::uint32_t jj) { return wests + cc + w * jj; };
  auto south = [&](std::uint32_t cc, std::uint32_t jj) { return souths + cc + static_cast<std::uint32_t>(nlon) * jj; };
  p[0] = {xm, ym, 0, uc + static_cast<std::uint32_t>(nlon) * uj};
  p[1] = {x0, ys, 0, corner(uc, uj)};
  p[2] = {xm, ys, 0, south(uc, uj)};
  p[3] = {x1, ys, 0, corner(uc + 1, uj)};
  p[4] = {x1, ym, 0, west(uc + 1, uj)};
  p[5] = {x1, yn, 0, corner(uc + 1, uj + 1)};
  p[6] = {xm, yn, 0, south(uc, uj + 1)};
  p[7] = {x0, yn, 0, corner(uc, uj + 1)};
  p[8] = {x0, ym, 0, west(uc, uj)};
}

// Where the quantity crosses the level on the edge from a to b. Computed
// from the end with the lower node number, so that both cells sharing the
// edge find the same point.
Pt between(const Pt& a, const Pt& b) {
  const Pt& p = a.id < b.id ? a : b;
  const Pt& q = a.id < b.id ? b : a;
  const double s = p.f / (p.f - q.f);
  return {p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), 0.0, 0};
}

std::uint64_t edge_key(const Pt& a, const Pt& b) {
  const std::uint64_t lo = a.id < b.id ? a.id : b.id, hi = a.id < b.id ? b.id : a.id;
  return (lo << 32) | hi;
}

}  // namespace

void MapPainter::prepare(const PlottedQuantity& q) {
  q_ = &q;
  nlon_ = q.nlon;
  nlat_ = q.nlat;
  const int nlon = nlon_, nlat = nlat_;
  auto wrap = [nlon](int c) { return c < 0 ? c + nlon : (c >= nlon ? c - nlon : c); };
  // Mean of the cells that have values among up to four.
  auto mean = [&](std::initializer_list<std::pair<int, int>> cells) {
    double s = 0.0;
    int n = 0;
    for (const auto& [c, j] : cells) {
      if (j < 0 || j >= nlat) continue;
      const std::size_t k = static_cast<std::size_t>(wrap(c) + nlon * j);
      if (!q.valid[k]) continue;
      s += q.value[k];
      ++n;
    }
    return n > 0 ? s / n : kNone;
  };
  for (int j = 0; j <= nlat; ++j) {
    for (int c = 0; c < nlon; ++c) {
      const std::size_t k = static_cast<std::size_t>(c + nlon * j);
      corner_[k] = mean({{c - 1, j - 1}, {c, j - 1}, {c - 1, j}, {c, j}});
      south_[k] = mean({{c, j - 1}, {c, j}});
      if (j < nlat) west_[k] = mean({{c - 1, j}, {c, j}});
    }
  }
  for (int j = 0; j < nlat; ++j) {
    for (int c = 0; c < nlon; ++c) {
      const std::size_t k = static_cast<std::size_t>(c + nlon * j);
      if (!q.valid[k]) continue;
      double v[9];
      cell_values(c, j, v);
      lo_[k] = *std::min_element(v, v + 9);
      hi_[k] = *std::max_element(v, v + 9);
    }
  }
}

void MapPainter::cell_values(int c, int j, double v[9]) const {
  const int n = nlon_;
  const int e = c + 1 == n ? 0 : c + 1;
  auto at = [n](const auto& a, int cc, int jj) { return a[static_cast<std::size_t>(cc + n * jj)]; };
  v[0] = q_->value[static_cast<std::size_t>(c + n * j)];
  v[1] = at(corner_, c, j);
  v[2] = at(south_, c, j);
  v[3] = at(corner_, e, j);
  v[4] = at(west_, e, j);
  v[5] = at(corner_, e, j + 1);
  v[6] = at(south_, c, j + 1);
  v[7] = at(corner_, c, j + 1);
  v[8] = at(west_, c, j);
}

// The part of cell (c, j) where the quantity is at least t. Inside a cell
// the quantity is linear on the eight triangles between the centre and two
// neighbouring rim points, so the part on the centre's side of the level is
// one polygon around the centre: going round the rim, each rim point on that
// side, else where its spoke meets the level, and where the rim crosses the
// level. When the centre is at or above t that polygon is the part itself;
// otherwise the part is the cell without it, drawn as the cell's rectangle
// with the polygon running the other way round (the fill rule then leaves
// the polygon out). All parts run clockwise on the page, holes the other way.
void MapPainter::add_level_region(cairo_t* cr, const Box& map, int c, int j, double t) const {
  double v[9];
  cell_values(c, j, v);
  Pt p[9];
  cell_points(map, nlon_, nlat_, c, j, p);
  for (int m = 0; m < 9; ++m) p[m].f = v[m] - t;
  const bool centre_in = p[0].f >= 0.0;
  Pt star[16];
  int n = 0;
  for (int m = 1; m <= 8; ++m) {
    const Pt& a = p[m];
    const Pt& b = p[m == 8 ? 1 : m + 1];
    const bool a_in = a.f >= 0.0, b_in = b.f >= 0.0;
    star[n++] = a_in == centre_in ? a : between(p[0], a);
    if (a_in != b_in) star[n++] = between(a, b);
  }
  // The rim runs anticlockwise on the page (south side west to east first).
  if (centre_in) {
    cairo_move_to(cr, star[n - 1].x, star[n - 1].y);
    for (int k = n - 2; k >= 0; --k) cairo_line_to(cr, star[k].x, star[k].y);
  } else {
    cairo_move_to(cr, p[7].x, p[7].y);  // NW, NE, SE, SW: clockwise
    cairo_line_to(cr, p[5].x, p[5].y);
    cairo_line_to(cr, p[3].x, p[3].y);
    cairo_line_to(cr, p[1].x, p[1].y);
    cairo_close_path(cr);
    cairo_move_to(cr, star[0].x, star[0].y);
    for (int k = 1; k < n; ++k) cairo_line_to(cr, star[k].x, star[k].y);
  }
  cairo_close_path(cr);
}

void MapPainter::add_level_line(const Box& map, int c, int j, double t) {
  double v[9];
  cell_values(c, j, v);
  Pt p[9];
  cell_points(map, nlon_, nlat_, c, j, p);
  for (int m = 0; m < 9; ++m) p[m].f = v[m] - t;
  for (int m = 1; m <= 8; ++m) {
    const Pt tri[3] = {p[0], p[m], p[m == 8 ? 1 : m + 1]};
    Pt cut[2];
    std::uint64_t key[2];
    int n = 0;
    for (int a = 0; a < 3 && n < 2; ++a) {
      const Pt& pa = tri[a];
      const Pt& pb = tri[(a + 1) % 3];
      if ((pa.f >= 0.0) == (pb.f >= 0.0)) continue;
      cut[n] = between(pa, pb);
      key[n++] = edge_key(pa, pb);
    }
    if (n < 2) continue;
    chains_.add(key[0], cut[0].x, cut[0].y, key[1], cut[1].x, cut[1].y);
  }
}

void MapPainter::fill(cairo_t* cr, const Box& map, const ContourLevels& lv) {
  if (!q_ || lv.nbands == 0) return;
  const PlottedQuantity& q = *q_;
  const double cw = map.w / nlon_, ch = map.h / nlat_;
  cairo_save(cr);
  cairo_rectangle(cr, map.x, map.y, map.w, map.h);
  cairo_clip(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // Whole cells at or above the level form runs along a row; a run that
  // repeats the one of the row below continues its rectangle upwards.
  auto emit = [&](const Run& r, int j_end) {
    cairo_rectangle(cr, map.x + r.start * cw, map.y + map.h - j_end * ch, (r.end - r.start) * cw,
                    (j_end - r.row) * ch);
  };
  for (int band = 0; band < lv.nbands; ++band) {
    const double t = lv.edges[static_cast<std::size_t>(band)];
    cairo_new_path(cr);
    open_.clear();
    for (int j = 0; j < nlat_; ++j) {
      row_.clear();
      int start = -1;
      for (int c = 0; c <= nlon_; ++c) {
        const std::size_t k = static_cast<std::size_t>(c + nlon_ * j);
        const bool whole = c < nlon_ && q.valid[k] && (band == 0 || lo_[k] >= t);
        if (whole) {
          if (start < 0) start = c;
          continue;
        }
        if (start >= 0) row_.push_back({start, c, j});
        start = -1;
        if (c < nlon_ && q.valid[k] && hi_[k] > t) add_level_region(cr, map, c, j, t);
      }
      // Runs of this row that match an open rectangle continue it; the rest
      // of the open rectangles end below this row.
      next_.clear();
      std::size_t a = 0;
      for (Run& r : row_) {
        while (a < open_.size() && open_[a].start < r.start) emit(open_[a++], j);
        if (a < open_.size() && open_[a].start == r.start && open_[a].end == r.end) r.row = open_[a++].row;
        next_.push_back(r);
      }
      while (a < open_.size()) emit(open_[a++], j);
      open_.swap(next_);
    }
    for (const Run& r : open_) emit(r, nlat_);
    const Rgb& col = lv.colours[static_cast<std::size_t>(band)];
    cairo_set_source_rgb(cr, col.r, col.g, col.b);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void MapPainter::lines(cairo_t* cr, const Box& map, const ContourLevels& lv, double unit) {
  if (!q_ || lv.nbands < 2) return;
  const PlottedQuantity& q = *q_;
  cairo_save(cr);
  cairo_rectangle(cr, map.x, map.y, map.w, map.h);
  cairo_clip(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int e = 1; e < lv.nbands; ++e) {
    const double t = lv.edges[static_cast<std::size_t>(e)];
    chains_.clear();
    for (int j = 0; j < nlat_; ++j) {
      for (int c = 0; c < nlon_; ++c) {
        const std::size_t k = static_cast<std::size_t>(c + nlon_ * j);
        if (!q.valid[k] || !(lo_[k] < t && hi_[k] >= t)) continue;
        add_level_line(map, c, j, t);
      }
    }
    if (chains_.empty()) continue;
    cairo_new_path(cr);
    chains_.to_path(cr);
    const bool zero = std::fabs(t) <= 1.0e-9 * lv.interval;
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.6);
    cairo_set_line_width(cr, (zero ? 1.0 : 0.5) * unit);
    if (t < 0.0 && !zero) {
      const double dash[2] = {3.0 * unit, 2.0 * unit};
      cairo_set_dash(cr, dash, 2, 0.0);
    } else {
      cairo_set_dash(cr, nullptr, 0, 0.0);
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace vantor::plot
