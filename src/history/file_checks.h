// Checks made on a history file before the netCDF library is let at it or at
// its values: that it is a regular file (a FIFO would block the open), that
// it has not changed since a run first opened it, and that a dimension is no
// longer than the reader that reads along it takes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace vantor {

// The largest horizontal slice read by coordinates: a 1/12-degree global
// grid. No longitude or latitude dimension read by coordinates may be longer.
inline constexpr std::size_t kMaxSlicePoints = 4320u * 2160u;
// The most samples or levels an axis read by coordinates may have: they are
// counted in int.
inline constexpr std::size_t kMaxAxisLength = 2147483647u;

// What kind of thing stands at `path` when it is there and not a regular file
// ("a directory", "a FIFO", ...); empty for a regular file (or a link to one)
// and for a path that cannot be looked at, which the open then reports.
std::string not_regular_file(const std::string& path);

// Throws Fatal with `head` (say "*** Error: history file F") followed by
// " is not a regular file (a FIFO)" when `path` is there and not a regular file.
void require_regular_file(const std::string& path, const std::string& head);

// A file's length and modification time: what tells its contents apart
// between two opens.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;
  long mtime_nsec = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of `path`; none when it cannot be looked at.
std::optional<FileStamp> stamp_of(const std::string& path);

// The stamps of the files read so far, each as it was when first opened: a
// file opened again must not have changed in between, since what was read
// from it before (and, for a classic-format file, the check that it holds all
// its header declares) would no longer hold.
class FileStamps {
 public:
  // Notes the stamp of `path` at its first open; at a later open throws Fatal
  // with `head` naming the file when its length or modification time differs.
  // A file that cannot be looked at is left to the open.
  void opened(const std::string& path, const std::string& head);
  // Forgets every file: what was read from them is not kept either.
  void clear() { stamps_.clear(); }

 private:
  std::map<std::string, FileStamp> stamps_;
};

// The fault line of a dimension longer than `limit`: `head` (naming file and,
// where one is read, the variable) followed by what the dimension is, its
// length and the limit, the limit described by `what`; empty when it is not
// longer.
std::string dimension_length_fault(const std::string& head, const std::string& dimension, std::size_t length,
                                   std::size_t limit, const std::string& what);

// The dimensions "lon" and "lat" of an open file (or group), as the test for
// the model's own form reads their coordinates: the fault line (naming `file`
// and the dimension) when one is longer than any grid is read
// (kMaxSlicePoints); empty when neither is.
std::string grid_dimension_fault(int ncid, const std::string& file);

}  // namespace vantor
