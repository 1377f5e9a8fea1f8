// Reading a variable of a file that is not in the model's own form by what its
// coordinates, calendar, levels and units say: the period mean on the 96 x 48
// standard grid, with what describes it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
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
  // Calendar years Y1..Y2: only the samples dated in them count; nullopt:
  // every sample. A variable without time ignores it.
  std::optional<std::pair<int, int>> years = std::nullopt;
};

// Running sums of a period mean over the files of a record, kept on the grid
// of the first file summed as it stores a slice (its own order of columns
// and rows): per cell the length-weighted sum of its valid values and the sum
// of those weights. The first file summed sets the grid, the levels and the
// units; every later one must have the same. Its columns and rows are placed
// (rolled, turned south to north) once, when the sums are finished.
struct CfSums {
  std::string file;  // the first file summed; empty: nothing summed yet
  std::vector<double> lon_edges, lat_edges;  // its placed cell edges, degrees
  std::vector<double> level_values;
  std::optional<std::string> units;
  // How the first file stores a slice: its size, whether the longitude index
  // varies fastest, and the file column (row) of each placed column (row).
  int file_nlon = 0, file_nlat = 0;
  bool lon_fastest = true;
  std::vector<int> lon_source, lat_source;
  std::vector<double> sum;
  // The weights of the cells. While every slice summed held a valid value in
  // every cell, the weight is one for all of them, `whole`, and `weight` is
  // empty; the first slice with a value missing gives every cell a weight of
  // its own.
  double whole = 0.0;
  std::vector<double> weight;
  ~CfSums();
};

// How a variable of a file is dated.
struct CfVariableTime {
  const TimeAxis* axis = nullptr;  // null: the variable has no time (a fixed field)
  bool bounds = false;             // the samples' lengths come from time bounds
};

// What one read gives: the field on the standard grid (rows south to north,
// longitude fastest, kMissing where no valid value fell), the units the
// file gives the variable (nullopt: none), and the description of the source.
struct CfFieldResult {
  bool found = false;  // the file has the variable
  std::vector<double> field;
  std::optional<std::string> units;
  SourceDescription source;
  // The largest period mean of a cell of the file's own grid, before the
  // average onto the standard grid; nullopt when no cell holds a value.
  std::optional<double> largest;
};

// How a variable of an open file is dated, from its header alone (its axes
// and its time coordinate). `fault`: the whole error line (naming file and
// variable) when its layout or its time cannot be read; empty when they can.
struct CfVariableDates {
  bool has_time = false;  // false: a fixed field
  TimeAxis time;
  bool bounds = false;  // the lengths of the samples come from time bounds
  std::string fault;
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
  // reason, as does a variable of no number type, a "scale_factor" or
  // "add_offset" of text, and a least valid value (valid_range, valid_min)
  // above the greatest (valid_range, valid_max). Values the file marks as no
  // data (_FillValue, missing_value, outside valid_min/valid_max/valid_range,
  // NaN) stay out of every mean.
  CfFieldResult read(const CfFieldRequest& request);

  // How variable `varid` (named `name`) is dated, from its header alone;
  // faults are returned, not thrown. Its axes (coordinates, bounds, the time
  // axis) are kept for the reads that follow, so that a run's index and its
  // reads read them once.
  CfVariableDates dates(int varid, const std::string& name);

  // How the variable is dated; nullopt when the file lacks it. Learns the
  // variable: throws Fatal as read() does when it cannot be placed or dated.
  std::optional<CfVariableTime> timing(const std::string& variable);

  // The two steps of read(), for a record that spans several files.
  // accumulate: adds samples `samples` (counted from 0 on the variable's time
  // axis; {0} for a variable without time) of the request's variable at the
  // request's level to `sums`, each weighted by its length in days (1 without
  // time). The variable must be in the file. Throws Fatal naming both files
  // when `sums` began in a file of another grid, other levels or other units,
  // and as read() does when the level is outside the variable's or a sample
  // cannot be read.
  void accumulate(const CfFieldRequest& request, std::span<const std::size_t> samples, CfSums& sums);
  // finish: the mean of `sums` on the standard grid (kMissing where no
  // valid value fell), with the units and levels of the first file summed.
  // The sums are spent (their sum becomes the mean). The samples and files
  // of the description are left to the caller.
  CfFieldResult finish(CfSums& sums);

  const std::string& file() const { return file_; }
  int ncid() const { return ncid_; }

  // A variable whose time axis holds one sample without bounds spans the
  // calendar month of that sample (a run stored a month a file); set before
  // the first read.
  void lone_samples_span_months() { lone_sample_spans_month_ = true; }

 private:
  struct Variable;
  const Variable& variable(int varid, const std::string& name);
  const CfRegrid& regrid_for(const std::vector<double>& lon, const std::vector<double>& lat, const std::string& what);
  // The samples of a request on the variable's time axis, after checking
  // that every month of its period has one in its window.
  std::vector<std::size_t> chosen_samples(const Variable& v, const CfFieldRequest& request) const;

  int ncid_;
  std::string file_;
  bool lone_sample_spans_month_ = false;
  std::map<std::string, std::unique_ptr<Variable>> variables_;
  // Axes read by dates() and not yet taken by a read: name -> axes, time.
  struct Header;
  std::map<std::string, std::unique_ptr<Header>> headers_;
  std::vector<std::unique_ptr<CfRegrid>> regrids_;
};

}  // namespace vantor
