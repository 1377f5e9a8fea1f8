// Joining short line segments that share end points into polylines (for dashed contour lines).
#include "plot/line_chains.h"

#include <algorithm>

namespace vantor::plot {

void LineChains::clear() { segs_.clear(); }

void LineChains::add(std::uint64_t key_a, double xa, double ya, std::uint64_t key_b, double xb, double yb) {
  if (key_a == key_b) return;
  segs_.push_back({{key_a, key_b}, {xa, xb}, {ya, yb}});
}

void LineChains::to_path(cairo_t* cr) {
  const int n = static_cast<int>(segs_.size());
  ends_.clear();
  for (int s = 0; s < n; ++s)
    for (int side = 0; side < 2; ++side) ends_.push_back({segs_[static_cast<std::size_t>(s)].key[side], 2 * s + side});
  std::sort(ends_.begin(), ends_.end());
  link_.assign(static_cast<std::size_t>(2 * n), -1);
  // An end joins the other end of the same key; a key met more than twice
  // (a level touching a node exactly) is left unjoined beyond the first pair.
  for (std::size_t i = 0; i + 1 < ends_.size();) {
    if (ends_[i].first == ends_[i + 1].first) {
      link_[static_cast<std::size_t>(ends_[i].second)] = ends_[i + 1].second;
      link_[static_cast<std::size_t>(ends_[i + 1].second)] = ends_[i].second;
      std::size_t j = i + 2;
      while (j < ends_.size() && ends_[j].first == ends_[i].first) ++j;
      i = j;
    } else {
      ++i;
    }
  }
  used_.assign(static_cast<std::size_t>(n), 0);
  for (int s0 = 0; s0 < n; ++s0) {
    if (used_[static_cast<std::size_t>(s0)]) continue;
    // Walk back to where the line starts (or once round a loop).
    int seg = s0, entry = 0;
    for (int steps = 0; steps < n; ++steps) {
      const int prev = link_[static_cast<std::size_t>(2 * seg + entry)];
      if (prev < 0) break;
      const int ps = prev / 2;
      if (ps == s0 || used_[static_cast<std::size_t>(ps)]) break;
      seg = ps;
      entry = 1 - prev % 2;
    }
    const int start = seg;
    const Seg& first = segs_[static_cast<std::size_t>(seg)];
    cairo_move_to(cr, first.x[entry], first.y[entry]);
    bool closed = false;
    for (;;) {
      used_[static_cast<std::size_t>(seg)] = 1;
      const Seg& sg = segs_[static_cast<std::size_t>(seg)];
      const int exit = 1 - entry;
      cairo_line_to(cr, sg.x[exit], sg.y[exit]);
      const int next = link_[static_cast<std::size_t>(2 * seg + exit)];
      if (next < 0) break;
      const int ns = next / 2;
      if (used_[static_cast<std::size_t>(ns)]) {
        closed = ns == start;
        break;
      }
      seg = ns;
      entry = next % 2;
    }
    if (closed) cairo_close_path(cr);
  }
}

}  // namespace vantor::plot
