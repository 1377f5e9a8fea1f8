// The ASCII data set of the driving data: twenty quantities of a run and its companion, as tables.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/run_catalogue.h"
#include "fields/field_catalogue.h"
#include "history/grid_record.h"
#include "stats/ascii_writer.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

class IceDriveDataSet {
 public:
  IceDriveDataSet(RunCatalogue& cat, const GridRecord& grid, FieldCatalogue& fields);
  IceDriveDataSet(const IceDriveDataSet&) = delete;
  IceDriveDataSet& operator=(const IceDriveDataSet&) = delete;

  // Reads the land mask and topography, then every quantity for months
  // 1..12 (with a progress line per month), and writes the twenty tables.
  // Run r's companion is r + 10 for r < 0 and r - 10 for r > 0; run 0 has
  // none and is a fatal error.
  void write(int r, LandMask& imap, Units30& cunits, int& nlon, int& nlat, int& iflag);

  // The maps of the data set: 96 x 48 values each, months last.
  std::vector<double> XMASK_F, TOPOGUN_F;
  std::vector<double> TS2_F, TS_F, PRECIP_F, PME_F, SDT_F, SDP_F, WETA3_F, PSLEV_F, SNOWF_F, ICEF_F, ICEH_F, Z500_F,
      U8_F, V8_F, U11_F, V11_F, U15_F, V15_F;

 private:
  // readfiel into the work field, then its 96 x 48 values into month k of `to`.
  void read(const char* name, int period, int run, int level, std::vector<double>& to, int k, LandMask& imap,
            Units30& cunits, int& nlon, int& nlat, int& iflag);

  RunCatalogue& cat_;
  const GridRecord& grid_;
  FieldCatalogue& fields_;
  AsciiWriter writer_;
  Field work_{};
};

}  // namespace vantor
