// Looking at a history file before reading it: its kind, its stamp, the lengths of its dimensions.
#include "history/file_checks.h"

#include <netcdf.h>
#include <sys/stat.h>

#include "text/fatal.h"

namespace vantor {

// ::stat follows symbolic links, so a link is judged by what it points to; a failed stat returns
// empty through the first test, just as a regular file does.
std::string not_regular_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  // Any file type not named above ends here.
  return "not a file";
}

void require_regular_file(const std::string& path, const std::string& head) {
  if (const std::string kind = not_regular_file(path); !kind.empty()) {
    throw Fatal({"", head + " is not a regular file (" + kind + ")"});
  }
}

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp s;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  s.mtime_nsec = st.st_mtim.tv_nsec;
  return s;
}

void FileStamps::opened(const std::string& path, const std::string& head) {
  const std::optional<FileStamp> now = stamp_of(path);
  if (!now) return;
  // try_emplace inserts only when the path is new and otherwise leaves the kept stamp untouched,
  // so every later open is compared with the first one, not with the open before it.
  const auto [it, first] = stamps_.try_emplace(path, *now);
  // Equal means the same size and the same seconds and nanoseconds of modification time.
  if (first || it->second == *now) return;
  const FileStamp& was = it->second;
  // A change of length is reported with both lengths; a file of the same length with another time
  // is reported only as modified.
  const std::string what = was.size != now->size
                               ? "its length was " + std::to_string(was.size) + " bytes, now " +
                                     std::to_string(now->size)
                               : std::string("it was modified");
  throw Fatal({"", head + " changed while the run was read (" + what +
                       "); a history file must stay as it is until the run ends"});
}

std::string dimension_length_fault(const std::string& head, const std::string& dimension, std::size_t length,
                                   std::size_t limit, const std::string& what) {
  // A length equal to the limit passes.
  if (length <= limit) return {};
  return head + "dimension \"" + dimension + "\" of length " + std::to_string(length) +
         " is longer than vantor reads (" + what + ")";
}

std::string grid_dimension_fault(int ncid, const std::string& file) {
  // Each length is compared on its own with kMaxSlicePoints; lon is tried first, so when both are
  // too long only the lon fault is returned.
  for (const char* name : {"lon", "lat"}) {
    int did = -1;
    size_t len = 0;
    // A file without the dimension, or whose query fails, is not checked for that name.
    if (nc_inq_dimid(ncid, name, &did) != NC_NOERR || nc_inq_dimlen(ncid, did, &len) != NC_NOERR) continue;
    std::string fault = dimension_length_fault("*** Error: history file " + file + ": ", name, len, kMaxSlicePoints,
                                               "a horizontal slice of 4320 x 2160 points");
    if (!fault.empty()) return fault;
  }
  return {};
}

}  // namespace vantor
