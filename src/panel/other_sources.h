// Panel fields from storm-filter files, the other climate model (CCC), the CRU climatology and their differences.
#pragma once

#include <optional>
#include <string>

#include "core/field_read.h"
#include "core/run_catalogue.h"
#include "fields/field_catalogue.h"
#include "sources/ccc_reader.h"
#include "sources/cru_reader.h"
#include "text/arrays.h"
#include "text/fixed_text.h"
#include "text/line_stream.h"

namespace vantor {

class OtherSources {
 public:
  OtherSources(const RunCatalogue& cat, FieldCatalogue& fields, CccReader& ccc, CruReader& cru);

  // The storm-filter, other-model, climatology and difference rules for
  // r.name (8 characters, upper case). nullopt when the name selects none of
  // them; otherwise the field with its units, flag, land-sea codes (where the
  // source has them) and the description of its source (for the climatology
  // one level and twelve months). `carried`: what the panel's earlier reads
  // left, for the field catalogue's read of a storm-filter run's mask.
  std::optional<FieldValue> obtain(const FieldRead& r, const Carried& carried);

  // The level the last obtain used: a CCC read replaces 0 and values above 10
  // by 10 and values below 2 by 1 (always 1 for its single-level codes).
  int level() const { return level_; }
  // The storm-filter file last read.
  const std::string& storm_file() const { return CFILEA; }

 private:
  FieldValue stormfilter(const FieldRead& r, const Carried& carried);
  void read_stormfilter_file();

  const RunCatalogue& cat_;
  FieldCatalogue& fields_;
  CccReader& ccc_;
  CruReader& cru_;

  Name8 CZF;               // storm-filter run code
  Name8 CZM;               // storm-filter season code
  std::string CFILEA;      // storm-filter file path
  std::array<double, kStdPoints> ZSTORMT31{};  // storm-filter field as read
  Name8 CZTMP;             // observed quantity of a model-minus-observation field
  int level_ = 0;
  std::string title_;      // the combined title of a run-minus-companion field
  LineStream in_;          // the storm-filter file being read
};

}  // namespace vantor
