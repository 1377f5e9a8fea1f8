// The open history files kept ready for a switch back to their run, with what opening each one yielded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/cf_field_reader.h"
#include "history/grid_record.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

// One open history file and everything reading its header gave: the grid
// record's values, the title and, on 96 x 48 files, the model kind and the
// land-sea mask codes.
struct OpenHistory {
  int slot = 0;      // run whose file this is; 0 when the entry is free
  std::string file;  // netCDF file name as opened
  int ncid = -1;
  int data = -1;  // the group read (the file itself unless the catalogue names a group)
  // A file not in the model's own form is read by its coordinates, through
  // this reader (of the file, or of the group the catalogue names); null for
  // the model's own files.
  std::unique_ptr<CfFieldReader> cf;
  int nlon = 0, nlat = 0;
  std::int32_t NLEV = 0;
  std::array<double, kMaxLevels> ALEV{};  // levels 1..max(NLEV, 1)
  std::int32_t NTIM = 0;
  std::array<double, kMaxSamples> TBEG{}, TEND{};  // the file's time bounds, else midpoints
  bool has_title = false;
  Title80 title;    // cleaned title, when the file has one
  bool standard = false;  // a 96 x 48 file
  FixedText<8> cmodel;    // "SRF" (the file has "LMASK") or "CCM"
  std::array<std::int32_t, kStdPoints> mask{};  // land-sea codes on 96 x 48 files
  std::uint64_t used = 0;  // time of last use
  // Why the samples cannot be weighed, as a whole error line naming the file;
  // empty when they can. With time bounds (the "bounds" attribute of "time"):
  // bounds that are missing, of another shape or units, not finite or not
  // increasing; without: a time value not finite, or not above the one before.
  std::string time_fault;
};

// A few open history files, the least recently used closed when room is needed.
class OpenFilePool {
 public:
  static constexpr int kFiles = 16;
  explicit OpenFilePool(int capacity = kFiles);
  ~OpenFilePool();
  OpenFilePool(const OpenFilePool&) = delete;
  OpenFilePool& operator=(const OpenFilePool&) = delete;

  // The open file of `slot` named `file`, or null.
  OpenHistory* find(int slot, std::string_view file);
  // A free entry: an unused one, else the least recently used one, closed and cleared.
  OpenHistory& take();
  // Marks an entry as just used.
  void touch(OpenHistory& e) { e.used = ++clock_; }
  // Closes an entry's file (ignoring the status) and frees the entry.
  void release(OpenHistory& e);
  // Closes every open file.
  void close_all();
  // Number of files open now.
  int open_files() const;

 private:
  std::size_t capacity_;
  std::vector<OpenHistory> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace vantor
