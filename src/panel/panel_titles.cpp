// Building panel titles from the run title, expression, period, level and ensemble.
#include "panel/panel_titles.h"

#include <algorithm>

#include "stats/labels.h"
#include "text/fixed_text.h"
#include "text/number_format.h"

namespace vantor {

// Halves round away from zero, so 2.5 shows as 3 and -2.5 as -3.
long long level_value(const SourceDescription& source, int level) {
  return round_half_away(source.level_value(level));
}

void append_title_layout(std::string& out, const SourceDescription& source, std::string_view expr, std::string_view chper,
                         std::string_view clev, int level, std::string_view chmult) {
  const std::string_view t = content(source.title.view());
  // A title shorter than 22 characters is kept whole.
  out.append(t.substr(0, std::min<std::size_t>(t.size(), 22)));
  out.append(".   field: ");
  out.append(content(expr));
  out.append("   ");
  out.append(content(chper));
  out.append("   ");
  // Unlike the other parts, `clev` goes in as given, without taking its content.
  out.append(clev);
  out.push_back(':');
  append_int(out, level, 2);
  out.push_back('(');
  append_int(out, level_value(source, level), 4);
  out.append(")   ");
  out.append(content(chmult));
}

// `sd` selects the standard-deviation form of the label, and otherwise the mean form is used.
std::string mult_label(int irun, bool sd) { return setmult(irun, sd ? Stat::stdev : Stat::mean, kLabelWidth); }

}  // namespace vantor
