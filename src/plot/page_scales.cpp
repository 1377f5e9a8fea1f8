// One colour scale per quantity on a page: panels of the same quantity share their contour levels.
#include "plot/page_scales.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "plot/contour_commands.h"
#include "plot/panel_style.h"
#include "plot/plot_file_reader.h"
#include "plot/significance_classes.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor::plot {

PanelScaleInput panel_scale_input(const PanelBlock& b, const PlottedQuantity& q) {
  PanelScaleInput in;
  if (!b.cunits.blank()) {
    in.key = "units:" + std::string(b.cunits.content());
  } else {
    in.key = "field=";
    const std::string_view expr = b.expr.blank() ? std::string_view() : b.expr.content();
    for (char c : expr)
      if (c != ' ' && c != '\t') in.key += c;
  }
  in.diverging = wants_diverging(b);
  ContourCommands cmd;
  std::string warning;  // an unusable cint= is reported when the panel is drawn
  read_contour_commands(b.contour1.content(), b.contour2.content(), b.contour3.content(), cmd, warning);
  in.cint = cmd.cint;
  in.nvalid = q.nvalid;
  in.vmin = q.vmin;
  in.vmax = q.vmax;
  return in;
}

std::vector<PanelScale> shared_scales(std::span<const PanelScaleInput> panels) {
  const std::size_t n = panels.size();
  std::vector<PanelScale> out(n);
  std::vector<bool> done(n, false);
  for (std::size_t a = 0; a < n; ++a) {
    if (done[a]) continue;
    // The group of panel a: every later panel of the same quantity and kind of map.
    std::vector<std::size_t> group;
    for (std::size_t k = a; k < n; ++k)
      if (!done[k] && panels[k].key == panels[a].key && panels[k].diverging == panels[a].diverging) {
        group.push_back(k);
        done[k] = true;
      }
    bool any = false;
    double lo = 0.0, hi = 0.0, cint = 0.0;
    bool cint_clash = false;
    for (std::size_t k : group) {
      const PanelScaleInput& p = panels[k];
      if (p.cint > 0.0) {
        if (cint > 0.0 && p.cint != cint) cint_clash = true;
        if (cint == 0.0) cint = p.cint;
      }
      if (p.nvalid <= 0) continue;
      lo = any ? std::min(lo, p.vmin) : p.vmin;
      hi = any ? std::max(hi, p.vmax) : p.vmax;
      any = true;
    }
    std::string clash;
    if (cint_clash) {
      clash = "the panels of this quantity on the page give different cint=; one interval is chosen for all of them";
      cint = 0.0;
    }
    PanelScale s;
    choose_levels(any ? lo : std::nan(""), any ? hi : std::nan(""), panels[a].diverging, cint, s.levels, s.warning);
    if (!clash.empty()) s.warning = s.warning.empty() ? clash : clash + "; " + s.warning;
    for (std::size_t k : group) {
      out[k] = s;
      if (k != a) out[k].warning.clear();  // said once, at the group's first panel
      // A panel without any value has nothing to draw, whatever its group holds.
      if (panels[k].nvalid <= 0) out[k].levels.nbands = 0;
    }
  }
  return out;
}

std::vector<PanelScale> page_scales(const std::string& path, const PageEntry& page, int page_no, PanelBlock& block) {
  PlotFileReader reader;
  reader.open(path, page.offset, page.line_before);
  auto q = std::make_unique<PlottedQuantity>();
  std::vector<PanelScaleInput> inputs;
  for (int k = 0; k < page.nblocks; ++k) {
    if (!reader.next(block)) throw Fatal(" *** Error: the plot file " + path + " changed while it was being drawn");
    compile_plotted(block, path, page_no, k + 1);
    evaluate_plotted(block, *q);
    inputs.push_back(panel_scale_input(block, *q));
    // The parts of a vector panel and a map of significance classes keep scales of their own.
    const bool vector = page.vector_part(k) || (k + 1 < page.nblocks && page.vector_part(k + 1));
    if (vector || is_significance_class_map(block, *q)) inputs.back().key = "own:" + std::to_string(k);
  }
  return shared_scales(inputs);
}

}  // namespace vantor::plot
