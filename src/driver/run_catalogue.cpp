// Built-in run catalogue and the ensemble table.
#include "driver/run_catalogue.h"

namespace vantor {

void init_catalogue(RunCatalogue& cat, const SiteConfig& site) {
  cat.site = site;
  cat.LSTDEV = 0;
  cat.LMONTHS = -1;
  cat.LJANJUL = 0;
  cat.LSEAS3 = 0;
  cat.CRUNTAG.clear();
  for (auto& p : cat.path) p.clear();
  // Slots 1 and 2 lie under the site's run directory; slots 11 and 12 are the same paths with SRF
  // appended.
  cat.slot(1) = SiteConfig::join(site.run_dir, "Runpres/PRES012");
  cat.slot(2) = SiteConfig::join(site.run_dir, "Runpres/PRES013");
  cat.slot(11) = cat.slot(1).str() + "SRF";
  cat.slot(12) = cat.slot(2).str() + "SRF";
  build_ifilin(cat);
}

void build_ifilin(RunCatalogue& cat) {
  for (int g = 1; g <= 10; ++g) {
    std::int32_t v = 0;
    // Group g is scanned from slot 10g down to 10g-9, so with only the built-in slots filled,
    // group 2 (slots 20..11) yields -12.
    for (int s = 10 * g; s >= 10 * g - 9; --s) {
      if (!cat.slot(s).blank()) {
        v = -s;
        break;
      }
    }
    cat.IFILIN[static_cast<std::size_t>(g - 1)] = v;
  }
}

}  // namespace vantor
