// The run catalogue: where each run's history lives, the run-wide switches,
// the site's directories and the ensemble table built from the catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "text/fixed_text.h"

namespace vantor {

inline constexpr int kSlots = 100;

// Directories of the deployment. Every directory defaults to "."; the
// converter directory defaults to the directory of the running program.
struct SiteConfig {
  std::string run_dir = ".";
  std::string converter_dir = ".";
  std::string stormfilter_dir = ".";
  std::string data_dir = ".";
  std::string climatology_dir = ".";

  // Joined as directory + "/" + tail.
  static std::string join(const std::string& dir, const std::string& tail) { return dir + "/" + tail; }
  std::string converter() const { return join(converter_dir, "hist2cdf"); }
};

// A switch is on when its lowest bit is 1.
inline bool on(std::int32_t sw) { return (sw & 1) != 0; }

struct RunCatalogue {
  std::array<Path240, kSlots> path;  // slot s at path[s - 1]
  std::int32_t LSTDEV = 0;
  std::int32_t LMONTHS = -1;
  std::int32_t LJANJUL = 0;
  std::int32_t LSEAS3 = 0;
  Name8 CRUNTAG;
  std::array<std::int32_t, 10> IFILIN{};  // minus the last filled slot of group g, or 0
  SiteConfig site;

  // Path of slot s (1..100).
  const Path240& slot(int s) const { return path[static_cast<std::size_t>(s - 1)]; }
  Path240& slot(int s) { return path[static_cast<std::size_t>(s - 1)]; }
  static bool valid_slot(int s) { return s >= 1 && s <= kSlots; }
};

// Built-in catalogue for a site: switches, slots 1, 2, 11, 12, then IFILIN.
void init_catalogue(RunCatalogue& cat, const SiteConfig& site);

// IFILIN(g) = -(last non-blank slot of group g), or 0 for an empty group.
void build_ifilin(RunCatalogue& cat);

}  // namespace vantor
