// Joining the contour commands of a panel and adding the world-map switch.
#include "panel/world_map_switch.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "text/number_format.h"

namespace vantor {

namespace {

// Copies `s` into `t` from 1-based position p on, cut at the text's width.
void put_at(ContourLine1000& t, std::size_t p, std::string_view s) {
  for (std::size_t k = 0; k < s.size() && p - 1 + k < ContourLine1000::width(); ++k) t[p - 1 + k] = s[k];
}

}  // namespace

void join_contours(const std::array<Expr200, kContourLines>& contour, int irun, ContourLine1000& contmp) {
  contmp.clear();
  bool first = true;
  for (int h = 3; h <= kContourLines; ++h) {
    const Expr200& line = contour[static_cast<std::size_t>(h - 1)];
    if (line.blank()) continue;
    const std::size_t p = first ? 1 : static_cast<std::size_t>(contmp.lenchr()) + 3;
    first = false;
    put_at(contmp, p, line.view());
  }
  if (contmp.content().find("iworld") != std::string_view::npos) return;
  const int w = 101 + (std::abs(irun) - 1) / 10;
  std::string sw = "iworld=";
  append_int(sw, w, 3);
  put_at(contmp, static_cast<std::size_t>(contmp.lenchr()) + 3, sw);
}

}  // namespace vantor
