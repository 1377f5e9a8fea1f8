// History file access: finding, converting and opening a run's history file (readfile).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/run_catalogue.h"
#include "history/open_file_pool.h"
#include "text/arrays.h"

namespace vantor {

// Largest history grids the fetch accepts: up to 720 x 360 with at least 96
// longitudes (averaged onto the standard grid), up to 95 x 90 with fewer
// (interpolated onto it).
inline constexpr int kMaxHistLon = 720;
inline constexpr int kMaxHistLat = 360;
inline constexpr int kMaxHistPoints = kMaxHistLon * kMaxHistLat;
inline constexpr int kMaxNarrowLat = 90;
// Most levels and time samples a history file in the model's own form may have.
inline constexpr int kMaxLevels = 100;
inline constexpr int kMaxSamples = 1000;

class HistoryFileAccess {
 public:
  explicit HistoryFileAccess(const RunCatalogue& cat);

  // readfile: makes the history file of run `irun` (1..100) the open one
  // (or, when the run names its files by a pattern, every file it matches),
  // converting a model-form file first when only that exists, and returns its
  // entry: its grid, its description, the reader of a file read by its
  // coordinates, and on 96 x 48 files (or a slot with a mask file) its
  // land-sea codes. A file opened before stays open in the pool and is taken
  // up again.
  const OpenHistory& readfile(int irun);

  // Closes every open history file, ignoring the statuses.
  void close_all();

  // Whether readfile would take up run `irun` without converting a file
  // first: its file is open, or its netCDF file is there, or it names files.
  bool opens_without_conversion(int irun) const;

  // The netCDF form named `file` is read from `bytes` instead of the disk:
  // it counts as present, and its header check and opening see these bytes.
  // The bytes must stay as they are while a file opened from them is open
  // (until close_all). One such file at a time; an empty name ends it. The
  // program opens every file from the disk; this serves tests and fuzzing.
  void read_from_memory(std::string file, std::span<const std::uint8_t> bytes);

  // The open file's title; blank for an untitled file or when none is open.
  Title80 title() const;
  // Name of the netCDF file of the last call.
  const std::string& current_file() const { return FILE0; }
  // The open file's entry, or null.
  const OpenHistory* current() const { return current_; }

  // Argument vector of the last converter start (empty when none).
  const std::vector<std::string>& CMD() const { return CMD_; }
  // netCDF files opened so far (not counting switches back to a pooled file).
  long opens() const { return opens_; }
  int open_files() const { return pool_.open_files(); }

 private:
  void read_header(OpenHistory& e);
  // Makes the run of many files that `pattern` names the pool entry of slot
  // `irun`, indexing its files, unless it is there already; returns the entry.
  OpenHistory& open_run(int irun, const std::string& pattern);
  // The time bounds of the file (of ncid) into TBND4, lower and upper bound of
  // each of the n samples in turn, when the time variable `vtim` (over
  // dimension `dtim`) names them in its "bounds" attribute; `has_bounds` says
  // whether it does. Returns why they cannot weigh the samples (naming the
  // bounds variable), empty when they can or when there are none.
  // The header of a file not in the model's own form: it is read by its
  // coordinates, variable by variable; here only its title and model kind.
  void read_foreign_header(OpenHistory& e);
  std::string read_time_bounds(int ncid, int vtim, int dtim, int n, bool& has_bounds);
  void run_converter();

  const RunCatalogue& cat_;
  OpenFilePool pool_;
  const OpenHistory* current_ = nullptr;  // entry of the open file
  std::string FILE0, FILE1;       // netCDF and model-form names of the last call
  std::vector<std::string> CMD_;  // converter argument vector of the last conversion
  std::string spawn_error_;       // why the last converter could not be started
  std::string memory_file_;       // netCDF file read from memory_bytes_ (empty: none)
  std::span<const std::uint8_t> memory_bytes_;
  std::vector<float> ALEV4, ATIM4, VAR4;
  std::vector<double> TBND4;  // time bounds as read: lower, upper of each sample
  std::string attr_;  // title text buffer
  long opens_ = 0;
};

}  // namespace vantor
