// Which colour map a panel gets: diverging for differences and significance maps, else sequential.
#include "plot/panel_style.h"

#include <string_view>

#include "core/field_names.h"

namespace vantor::plot {

bool wants_diverging(const PanelBlock& b) {
  const std::string_view title = b.title.content();
  if (title.substr(0, 7) == "diff : ") return true;
  if (title.find("   sig:") != std::string_view::npos) return true;
  const std::string_view name = b.fields[0].name.content();
  if (is_significance_name(name)) return true;
  for (std::string_view d : {"DTS", "DTS2", "DTSO", "DPRECIP", "DSOLIN", "DTOPOG", "TDIFOBS", "TOCNDIF"})
    if (name == d) return true;
  if (name.substr(0, 4) == "DCCC" || name.substr(0, 4) == "ECCC") return true;
  return b.field.is_difference();
}

}  // namespace vantor::plot
