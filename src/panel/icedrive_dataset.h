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
  // none and is a fatal error. Each read starts from what the reads before
  // it left (`carried` to begin with); the tables are headed with the title
  // of the last read. Returns what the reads left, without a field: the
  // units, grid size, land-sea codes and description of the last reads.
  FieldValue write(int r, const Carried& carried);

  // The maps of the data set (96 x 48 values each, months last), in the order
  // of the tables: XMASK_F, TOPOGUN_F, then TS2_F .. V15_F (see the table in
  // the source). Made by the first data set of a run.
  std::vector<std::vector<double>> maps_;

 private:
  // Reads r (starting from what `left` holds) and puts its 96 x 48 values
  // into month k of `to`; `left` takes what the read leaves. Returns the
  // flag of the field read.
  double read(const FieldRead& r, std::vector<double>& to, int k, FieldValue& left);

  const RunCatalogue& cat_;
  FieldCatalogue& fields_;
  AsciiWriter writer_;
  LandMask mask_{};  // the mask the reads leave
  std::shared_ptr<const StdMask> codes_;  // the source whose codes mask_ holds; null: not known
  // The flag each quantity's reads declared for points without a value.
  std::vector<double> flags_;
};

}  // namespace vantor
