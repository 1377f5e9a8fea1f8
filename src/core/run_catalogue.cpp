// Built-in run catalogue and the ensemble table.
#include "core/run_catalogue.h"

#include "text/fatal.h"
#include "text/one_based.h"

namespace vantor {

std::string built_in_slot_path(const SiteConfig& site, int s) {
  switch (s) {
    case 1: return SiteConfig::join(site.run_dir, "Runpres/PRES012");
    case 2: return SiteConfig::join(site.run_dir, "Runpres/PRES013");
    // Slots 11 and 12 are the paths of slots 1 and 2 with "SRF" appended: run_dir "." gives
    // "./Runpres/PRES012SRF".
    case 11: return built_in_slot_path(site, 1) + "SRF";
    case 12: return built_in_slot_path(site, 2) + "SRF";
    default: return {};
  }
}

namespace {

void set_slot(RunCatalogue& cat, int s, const std::string& p) {
  if (!RunCatalogue::valid_slot(s)) {
    throw Fatal(" *** Error: catalogue slot " + std::to_string(s) + " is not a slot (1..100)");
  }
  // A path is refused whole rather than cut to the slot's width.
  if (p.size() > kPathWidth) {
    throw Fatal(" *** Error: the path of slot " + std::to_string(s) + " would be " + std::to_string(p.size()) +
                " characters long, more than the " + std::to_string(kPathWidth) + " a path can hold: " + p);
  }
  cat.slot(s) = p;
}

}  // namespace

void init_catalogue(RunCatalogue& cat, const SiteConfig& site, const std::map<int, std::string>& slots) {
  cat.site = site;
  cat.LMONTHS = -1;
  cat.LJANJUL = 0;
  cat.LSEAS3 = 0;
  cat.CRUNTAG.clear();
  // Every path is cleared first, so only built-in slots and those in `slots` hold a path
  // afterwards.
  for (auto& p : cat.path) p.clear();
  // A slot present in `slots`, even with an empty path, keeps its built-in path from being set.
  for (const int s : kBuiltInSlots) {
    if (!slots.count(s)) set_slot(cat, s, built_in_slot_path(site, s));
  }
  for (const auto& [s, p] : slots) set_slot(cat, s, p);
  build_ifilin(cat);
}

void build_ifilin(RunCatalogue& cat) {
  for (int g = 1; g <= 10; ++g) {
    std::int32_t v = 0;
    // Scans down from the group's highest slot. Group 2 covers slots 20 to 11, so with only 11 and
    // 12 filled it gets -12.
    for (int s = 10 * g; s >= 10 * g - 9; --s) {
      if (!cat.slot(s).blank() || !cat.run_options(s).files.empty()) {
        v = -s;
        break;
      }
    }
    nth(cat.IFILIN, g) = v;
  }
}

}  // namespace vantor
