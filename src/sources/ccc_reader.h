// readfielccc: monthly-mean fields of the other climate model (CCC) on the 96 x 48 grid.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/field_read.h"
#include "core/run_catalogue.h"
#include "sources/ccc_file.h"
#include "sources/month_flags.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

class CccReader {
 public:
  explicit CccReader(const RunCatalogue& cat);

  // The mean over the period's months and the run's slots of field code
  // `code2` (two letters or digits, any case) at `level`, converted to display
  // units, on the 96 x 48 grid: with units for the codes of the table (none
  // for the others), the land-sea codes on the first ground-cover read of the
  // run, and the description of its source: the title "CCCGCM" + the tails of
  // the first and last slot's paths, no model kind, the levels (1000 x eta),
  // the twelve months and the files read.
  // The period, run and level are r's (r.name is not read). Fatal when a
  // slot of the run is empty (naming the run and the slot) or its file is missing.
  FieldValue readfielccc(std::string_view code2, const FieldRead& r);

  // The level the last call used (0 and values above 10 become 10, values
  // below 2 become 1; 1 for single-level codes).
  int level() const { return level_; }
  // The file name a slot's field would be read from: the slot's path, "_",
  // the lower-case code, ".mon".
  std::string file_name(int slot, std::string_view code2) const;

 private:
  void build_file_name(int slot, std::string_view code2, std::string& name) const;

  const RunCatalogue& cat_;

  Name8 CFC;                        // the lower-case field code
  std::string CFILEC;               // the file being read
  std::vector<double> ARRCCC;       // 96 x 48: the running sum, then the mean
  std::vector<double> ARRCCCI;      // 97 x 48: one record as read
  CccHeader IHEADC;                 // header of the record last read
  MonthFlags months_;               // IMONC and the last flagged month
  FixedText<4> CAV1, CAV2;          // path tails of the first and last slot
  bool FIRSTCCCMAP = true;          // the first ground-cover read sets the land mask
  int level_ = 1;
  CccFile file_;
};

}  // namespace vantor
