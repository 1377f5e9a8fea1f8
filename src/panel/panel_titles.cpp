// Building panel titles from the run title, expression, period, level and ensemble.
#include "panel/panel_titles.h"

#include <algorithm>

#include "stats/labels.h"
#include "text/fixed_text.h"
#include "text/number_format.h"

namespace vantor {

long long level_value(const GridRecord& grid, int level) {
  const int nlev = std::clamp(grid.NLEV, 1, kMaxLevels);
  const int k = std::clamp(level, 1, nlev);
  return round_half_away(grid.ALEV[static_cast<std::size_t>(k - 1)] * 1000.0);
}

void append_title_layout(std::string& out, const GridRecord& source, std::string_view expr, std::string_view chper,
                         std::string_view clev, int level, std::string_view chmult) {
  const std::string_view t = content(source.HTITLE.view());
  out.append(t.substr(0, std::min<std::size_t>(t.size(), 22)));
  out.append(".   field: ");
  out.append(content(expr));
  out.append("   ");
  out.append(content(chper));
  out.append("   ");
  out.append(clev);
  out.push_back(':');
  append_int(out, level, 2);
  out.push_back('(');
  append_int(out, level_value(source, level), 4);
  out.append(")   ");
  out.append(content(chmult));
}

std::string mult_label(int irun, bool sd) { return setmult(irun, sd ? Stat::stdev : Stat::mean, kLabelWidth); }

}  // namespace vantor
