// A run read by its coordinates: one open file (or group), or every file a
// pattern names, each variable read across the files that hold its time
// chunks as one record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "history/cf_field_reader.h"
#include "history/cf_time.h"
#include "history/file_checks.h"

namespace vantor {

class CfRunReader {
 public:
  // The run of one open file or group (`ncid`, named `file` in messages),
  // which stays the caller's to close: read as CfFieldReader reads it.
  static std::unique_ptr<CfRunReader> of_file(int ncid, std::string file);

  // The run of every file `pattern` matches (glob(3): *, ?, [...]; relative
  // to the working directory), in name order. Each file's header is read
  // once, now: its data variables (not coordinates, bounds, auxiliary
  // coordinates or formula terms of another variable) and the dates of the
  // samples of each. Throws Fatal naming the pattern when no file matches,
  // and naming the file when one is not a regular file (a directory among
  // the matches is passed over) or cannot be opened. What keeps a variable
  // from being read as one record (files overlapping in time or leaving a
  // gap, other calendars, a variable fixed in one file and dated in
  // another, a layout or time that cannot be read) is kept and thrown when
  // that variable is read.
  static std::unique_ptr<CfRunReader> of_files(const std::string& pattern);

  ~CfRunReader();
  CfRunReader(const CfRunReader&) = delete;
  CfRunReader& operator=(const CfRunReader&) = delete;

  // The period mean of a variable, as CfFieldReader::read gives it. A
  // variable of several files is one record: the samples of the period (in
  // the request's years) taken from every file, each weighted by its length;
  // every month of the period needs a sample somewhere in the record. A
  // variable without time reads the same map for every period. The
  // description names the samples of the whole record (in days of the first
  // file's time axis) and every file values were taken from.
  CfFieldResult read(const CfFieldRequest& request);

  // The files of the run, in name order.
  std::vector<std::string> files() const;
  // The variables the run's files hold, in name order.
  std::vector<std::string> variables() const;
  // The files this reader has open now (not counting a caller's file).
  int open_files() const;
  // The first file, opened when it is not: its global attributes stand for
  // the run's.
  int first_file_ncid();

  // At most this many of a run's files are open at a time; the least
  // recently read is closed for another, and opened again when read. A file
  // opened again must have the length and modification time it had at its
  // first open, else Fatal names it.
  static constexpr int kOpenFiles = 32;

 private:
  struct File;
  // What one file holds of a variable, as its header dates it.
  struct Chunk {
    std::size_t file = 0;
    bool fixed = false;  // the variable has no time in this file
    std::string fault;   // the error line when its layout or time cannot be read
    Calendar calendar = Calendar::standard;
    bool bounds = false;  // lengths from time bounds
    // Start of the first and end of the last sample in day numbers of the
    // calendar, and those samples' lengths in days and dates.
    double begin = 0.0, end = 0.0;
    double first_length = 0.0, last_length = 0.0;
    std::string first_date, last_date;
    // The samples, and the month (year * 12 + month - 1) and day of the first.
    std::size_t samples = 0;
    std::int64_t first_month = 0;
    int first_day = 0;
  };
  // A variable: its chunks in time order, or why they are not one record.
  struct Record {
    std::vector<Chunk> chunks;
    std::string fault;
  };

  CfRunReader();
  CfFieldReader& reader(std::size_t file);
  void index(std::size_t file);
  std::string record_fault(const std::string& variable, std::vector<Chunk>& chunks) const;
  // Whether the run is stored a month a file: every dated record of two or
  // more files holds one sample without bounds per file, stamped on the same
  // day of different calendar months.
  bool month_a_file() const;
  CfFieldResult read_record(const CfFieldRequest& request, const Record& record);

  std::string pattern_;  // empty for the run of one open file
  std::string head_;     // "*** Error: history files PATTERN: "
  std::vector<std::unique_ptr<File>> files_;
  std::map<std::string, Record> records_;
  std::uint64_t clock_ = 0;
  bool lone_samples_span_months_ = false;  // see month_a_file()
  FileStamps stamps_;  // of the run's files, as first opened
};

}  // namespace vantor
