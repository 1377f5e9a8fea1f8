// getcru: the observed CRU 0.5-degree climatology averaged onto the 96 x 48 grid.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/arrays.h"

#include "core/field_read.h"
#include "core/run_catalogue.h"
#include "history/overlay_map.h"
#include "sources/cru_file.h"
#include "sources/month_flags.h"
#include "text/fixed_text.h"

namespace vantor {

// Missing flag of the fields getcru hands back.
inline constexpr double kCruResultMissing = -200.0;

class CruReader {
 public:
  // The files are <climatology_dir>/Cru/ctmp8190.dat, cpre8190.dat and ccld8190.dat,
  // their maps of the size `layout` gives (the climatology's 720 x 360 unless told).
  CruReader(const SiteConfig& site, OverlayMap& map, CruLayout layout = {});

  // getcru: quantity `name` ("TOBS", "POBS" or "COBS"; trailing blanks
  // ignored, case significant; 4 or 8 characters) for period iper (0 the
  // annual mean, 1..12 a month, or with lseas3 on the season centred on it),
  // in display units on the 96 x 48 grid, with its units, the flag -200.0
  // at every point without data, and the description of its source: the
  // climatology's years as title, one level, twelve months whose periods are
  // their indices, and its file. No land-sea codes.
  FieldValue getcru(std::string_view name, int iper, int lseas3);

  // Forgets the months parsed so far: the next call reads its file again
  // (the fuzz target hands one reader file after file).
  void forget_files();

  // The file a quantity is read from (0 TOBS, 1 POBS, 2 COBS).
  const std::string& file_name(int quantity) const { return files_[static_cast<std::size_t>(quantity)].path(); }
  // The file quantity `name` ("TOBS", "POBS", "COBS", as getcru takes it) is
  // read from; empty for another name.
  std::string file_name(std::string_view name) const;

 private:
  OverlayMap& map_;
  CruLayout layout_;
  std::array<CruMonthlyFile, 3> files_;  // the quantities' files and their parsed months
  WorkArray<double> ARRCRU;         // the fine grid (720 x 360): the sum of the months, then the mean in display units
  WorkArray<unsigned char> nodata_;  // the fine grid: a month read had no data in the cell
  MonthFlags months_;                    // IMONC and the last flagged month
};

}  // namespace vantor
