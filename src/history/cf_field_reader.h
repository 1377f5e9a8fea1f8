// Reading a variable of a file that is not in the model's own form by what its
// coordinates, calendar, levels and units say: the period mean on the 96 x 48
// standard grid, with what describes it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/source_description.h"
#include "history/cf_axes.h"
#include "history/cf_regrid.h"
#include "history/cf_time.h"
#include "history/packing.h"

namespace vantor {

// What one read asks for.
struct CfFieldRequest {
  std::string variable;  // as named in the file
  int period = 0;        // 0: every sample; 1..12: the samples of that calendar month
  bool seasons = false;  // periods 1..12 take the months m - 1 .. m + 1
  int level = 1;         // 1-based, in the file's order; ignored for a variable without levels
};

// What one read gives: the field on the standard grid (rows south to north,
// longitude fastest, kRegridMissing where no valid value fell), the units the
// file gives the variable (nullopt: none), and the description of the source.
struct CfFieldResult {
  bool found = false;  // the file has the variable
  std::vector<double> field;
  std::optional<std::string> units;
  SourceDescription source;
};

// The reader of one open file (or group). What it learns of a variable
// (layout, placement, samples, levels, packing) is kept for the next read of
// the same variable; the overlap map of a grid is kept for every variable on
// the same cell edges.
class CfFieldReader {
 public:
  // `ncid`: the open file or group; `file` names it in messages.
  CfFieldReader(int ncid, std::string file);
  ~CfFieldReader();
  CfFieldReader(const CfFieldReader&) = delete;
  CfFieldReader& operator=(const CfFieldReader&) = delete;

  // The period mean of a variable at one level. A variable the file lacks
  // gives found = false. Whatever stops the variable from being placed,
  // dated or read (a layout or grid that cannot be placed, a calendar or time
  // unit that cannot be read, a month without a sample, a level outside the
  // file's, a read error) throws Fatal naming the file, the variable and the
  // reason. Values the file marks as no data (_FillValue, missing_value,
  // outside valid_min/valid_max/valid_range, NaN) stay out of every mean.
  CfFieldResult read(const CfFieldRequest& request);

  const std::string& file() const { return file_; }

 private:
  struct Variable;
  const Variable& variable(int varid, const std::string& name);
  const CfRegrid& regrid_for(const Variable& v);

  int ncid_;
  std::string file_;
  std::map<std::string, std::unique_ptr<Variable>> variables_;
  std::vector<std::unique_ptr<CfRegrid>> regrids_;
};

}  // namespace vantor
