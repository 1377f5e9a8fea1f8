// Joining short line segments that share end points into polylines (for dashed contour lines).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <cairo.h>

namespace vantor::plot {

// Segments whose ends carry keys; two ends with the same key are the same
// point. Joined into polylines so that a dash pattern runs along a whole
// line instead of restarting at every piece. The buffers are kept between uses.
class LineChains {
 public:
  void clear();
  void add(std::uint64_t key_a, double xa, double ya, std::uint64_t key_b, double xb, double yb);
  bool empty() const { return segs_.empty(); }
  // Add every polyline to the current path of `cr` (closed loops are closed).
  void to_path(cairo_t* cr);

 private:
  struct Seg {
    std::uint64_t key[2];
    double x[2];
    double y[2];
  };
  std::vector<Seg> segs_;
  std::vector<std::pair<std::uint64_t, int>> ends_;  // key, 2 * segment + side
  std::vector<int> link_;                            // per end: the joined end, or -1
  std::vector<std::uint8_t> used_;
};

}  // namespace vantor::plot
