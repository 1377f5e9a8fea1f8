// The plotted quantity of a panel: its field= expression evaluated over the panel's fields.
#include "plot/plotted_quantity.h"

#include <cmath>
#include <string_view>

#include "text/fatal.h"

namespace vantor::plot {

// Names are views into the block's own field names, with position k matching fields[k] and the
// span limited to nname. A blank field= is passed as empty text. Failure is reported at the
// expression's line with the page and panel supplied by the caller.
void compile_plotted(PanelBlock& b, const std::string& path, int page, int panel) {
  std::array<std::string_view, kMaxNames> names{};
  for (int k = 0; k < b.nname; ++k) names[static_cast<std::size_t>(k)] = b.fields[static_cast<std::size_t>(k)].name.content();
  std::string why;
  const std::string_view text = b.expr.blank() ? std::string_view() : b.expr.content();
  if (!b.field.compile(text, std::span<const std::string_view>(names.data(), static_cast<std::size_t>(b.nname)), why))
    throw Fatal(" *** Error in plot file " + path + ", line " + std::to_string(b.expr_line) + " (page " +
                std::to_string(page) + ", panel " + std::to_string(panel) + "): cannot evaluate field=" +
                std::string(text) + ": " + why);
}

// Each point reads only the fields the expression uses. The point has no value if any of those
// fields is blank there or the result is not finite; only the latter counts in nonfinite. vmin and
// vmax are seeded from the first valid point, so with no valid point the range stays 0 to 0.
void evaluate_plotted(const PanelBlock& b, PlottedQuantity& out) {
  out.nlon = b.nlon;
  out.nlat = b.nlat;
  out.nvalid = 0;
  out.nonfinite = 0;
  out.vmin = out.vmax = 0.0;
  const int npts = b.nlon * b.nlat;
  std::array<double, kMaxNames> args{};
  for (int p = 0; p < npts; ++p) {
    bool ok = true;
    // Stops at the first field that has no value at this point.
    for (int k = 0; k < b.nname && ok; ++k)
      if (b.field.reads(k)) ok = b.fields[static_cast<std::size_t>(k)].value(p, args[static_cast<std::size_t>(k)]);
    double v = 0.0;
    if (ok) {
      v = b.field.evaluate(std::span<const double>(args.data(), static_cast<std::size_t>(b.nname)));
      if (!std::isfinite(v)) {
        ok = false;
        ++out.nonfinite;
      }
    }
    const std::size_t i = static_cast<std::size_t>(p);
    out.valid[i] = ok ? 1 : 0;
    out.value[i] = ok ? v : 0.0;
    if (!ok) continue;
    if (out.nvalid == 0 || v < out.vmin) out.vmin = v;
    if (out.nvalid == 0 || v > out.vmax) out.vmax = v;
    ++out.nvalid;
  }
}

}  // namespace vantor::plot
