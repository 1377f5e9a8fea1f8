// The ASCII data set of the driving data: twenty quantities of a run and its companion, as tables.
#pragma once

#include <cstdint>
#include <vector>

#include "core/run_catalogue.h"
#include "fields/field_catalogue.h"
#include "stats/ascii_writer.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

class IceDriveDataSet {
 public:
  IceDriveDataSet(const RunCatalogue& cat, FieldCatalogue& fields);
  IceDriveDataSet(const IceDriveDataSet&) = delete;
  IceDriveDataSet& operator=(const IceDriveDataSet&) = delete;

  // Reads the land mask and topography, then every quantity for months
  // 1..12 (with a progress line per month), and writes the twenty tables.
  // Run r's companion is r + 10 for r < 0 and r - 10 for r > 0; run 0 has
  // none and is a fatal error. The reads land in `out`'s mask, units, grid
  // size, flag and title (not its field); the tables are headed with the
  // title of the last read.
  void write(int r, const FieldSlot& out);

  // The maps of the data set (96 x 48 values each, months last), in the order
  // of the tables: XMASK_F, TOPOGUN_F, then TS2_F .. V15_F (see the table in
  // the source). Made by the first data set of a run.
  std::vector<std::vector<double>> maps_;

 private:
  // Reads r into the work field (with the mask, units, grid size and flag of
  // `out`), then its 96 x 48 values into month k of `to`.
  // Returns the flag of the field read.
  double read(const FieldRead& r, std::vector<double>& to, int k, const FieldSlot& out);

  const RunCatalogue& cat_;
  FieldCatalogue& fields_;
  AsciiWriter writer_;
  Field work_{};
  // The flag each quantity's reads declared for points without a value.
  std::vector<double> flags_;
};

}  // namespace vantor
