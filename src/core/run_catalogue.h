// The run catalogue: where each run's history lives, the run-wide switches,
// the site's directories and the ensemble table built from the catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "text/fixed_text.h"

namespace vantor {

inline constexpr int kSlots = 100;

// Every path the program keeps or builds from the site's settings holds at
// most this many characters, the width of a catalogue path. Longer settings
// are refused when the site file is applied, never cut.
inline constexpr std::size_t kPathWidth = Path240::width();

// Directories of the deployment. Every directory defaults to "."; the
// converter directory defaults to the directory of the running program.
struct SiteConfig {
  std::string run_dir = ".";
  std::string converter_dir = ".";
  std::string stormfilter_dir = ".";
  std::string data_dir = ".";
  std::string climatology_dir = ".";

  // The longest name the program builds below each directory (the converter,
  // the storm-filter files, the basin map, the climatology files); the site
  // file is checked against them so that none of these paths is too long.
  static constexpr const char* kConverterName = "hist2cdf";
  static constexpr const char* kLongestStormFilterFile = "Run34m2a/stormfilt.34m2a.djf.dat";
  static constexpr const char* kBasinMapFile = "Datafiles/V2/data_basin_T31";
  static constexpr const char* kLongestClimatologyFile = "Cru/ctmp8190.dat";

  // Joined as directory + "/" + tail.
  static std::string join(const std::string& dir, const std::string& tail) { return dir + "/" + tail; }
  std::string converter() const { return join(converter_dir, kConverterName); }
};

// A switch is on when its lowest bit is 1.
inline bool on(std::int32_t sw) { return (sw & 1) != 0; }

// How the field names of the program map onto the variables of a run's files:
// program name (upper case, as requests spell it) to the file's variable.
using NameMap = std::map<std::string, std::string>;

// What the site file says of one run besides its path.
struct RunOptions {
  // slot.N.files: a pattern naming every file of the run (relative to the
  // directory of the site file, or absolute); empty: the run is the slot's path.
  std::string files;
  // slot.N.years = Y1-Y2: every read takes only the samples of those calendar years.
  std::optional<std::pair<int, int>> years;
  // slot.N.mask: a land-area-fraction file that gives the run its land mask.
  std::string mask;
  // slot.N.map.NAME = VAR: this run's own names, before the site-wide ones.
  NameMap names;
};

struct RunCatalogue {
  std::array<Path240, kSlots> path;  // slot s at path[s - 1]
  std::array<RunOptions, kSlots> options;  // slot s at options[s - 1]
  NameMap names;                           // map.NAME = VAR: every run
  std::int32_t LMONTHS = -1;
  std::int32_t LJANJUL = 0;
  std::int32_t LSEAS3 = 0;
  Name8 CRUNTAG;
  std::int32_t LNETCDF = -1;  // data_gcm.nc beside data_gcm (site key netcdf_output)
  std::array<std::int32_t, 10> IFILIN{};  // minus the last filled slot of group g, or 0 (build_ifilin)
  SiteConfig site;

  // Path of slot s (1..100).
  const Path240& slot(int s) const { return path[static_cast<std::size_t>(s - 1)]; }
  Path240& slot(int s) { return path[static_cast<std::size_t>(s - 1)]; }
  const RunOptions& run_options(int s) const { return options[static_cast<std::size_t>(s - 1)]; }
  RunOptions& run_options(int s) { return options[static_cast<std::size_t>(s - 1)]; }
  static bool valid_slot(int s) { return s >= 1 && s <= kSlots; }
};

// Built-in catalogue for a site: switches, slots 1, 2, 11, 12, then the
// paths of `slots` (slot number to path; they replace built-in ones), then
// IFILIN. A path is never cut: one longer than kPathWidth is fatal, naming
// its slot.
void init_catalogue(RunCatalogue& cat, const SiteConfig& site, const std::map<int, std::string>& slots = {});

// The built-in path of slot s for a site: 1 and 2 below the run directory,
// 11 and 12 the same followed by "SRF"; empty for every other slot.
std::string built_in_slot_path(const SiteConfig& site, int s);
inline constexpr int kBuiltInSlots[] = {1, 2, 11, 12};

// IFILIN(g) = -(last filled slot of group g), or 0 for an empty group; a
// slot is filled when it has a path or files.
void build_ifilin(RunCatalogue& cat);

}  // namespace vantor
