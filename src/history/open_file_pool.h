// The open history files kept ready for a switch back to their run, with what opening each one yielded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/source_description.h"
#include "history/cf_run.h"
#include "history/file_checks.h"
#include "history/history_source.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {

// One open history file and everything reading its header gave: the
// description of the file (title, model kind, levels, samples) that every
// read from it returns, and on 96 x 48 files the land-sea mask codes.
struct OpenHistory {
  int slot = 0;      // run whose file this is; 0 when the entry is free
  std::string file;  // netCDF file name as opened
  // The open file; -1 for a run of many files, which its reader opens.
  int ncid = -1;
  int data = -1;  // the group read (the file itself unless the catalogue names a group)
  // A file not in the model's own form, and a run of many files, is read by
  // its coordinates, through this reader (of the file, of the group the
  // catalogue names, or of the run's files); null for the model's own files.
  std::unique_ptr<CfRunReader> cf;
  // How its fields are read: by index (the model's own form) or by
  // coordinates (through `cf`); chosen when the file is opened.
  std::unique_ptr<HistorySource> source;
  int nlon = 0, nlat = 0;
  // The file's cleaned title (blank when it has none); its model kind, "SRF"
  // (the file has "LMASK") or "CCM"; its files (this one). On the model's
  // own files also the level values (1000 x the "lev" coordinate; none for a
  // single level) and the samples (the file's time bounds, else the
  // midpoints); a file read by its coordinates describes them per variable,
  // and its periods are calendar months.
  SourceDescription description;
  // The land-sea codes of a 96 x 48 file, or of the mask file its slot
  // names, as every read returns them; null for other files.
  std::shared_ptr<const StdMask> codes;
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
  // Closes every open file and forgets their stamps.
  void close_all();
  // The stamps of the files opened since the last close_all, as first opened.
  FileStamps& stamps() { return stamps_; }
  // Number of files open now, a run's files included.
  int open_files() const;

 private:
  std::size_t capacity_;
  std::vector<OpenHistory> entries_;
  std::uint64_t clock_ = 0;
  FileStamps stamps_;
};

}  // namespace vantor
