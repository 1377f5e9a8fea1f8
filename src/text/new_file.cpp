// Creating output files without writing through a link that stands at their name.
#include "text/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "text/fatal.h"

namespace vantor {

namespace {

constexpr mode_t kReadWriteAll = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// A descriptor closed on the way out of every branch.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The regular file at `path`, opened without following a link; -1 otherwise.
int open_regular(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  errno = EINVAL;
  return -1;
}

}  // namespace

mode_t new_file_mode() {
  // The umask can only be read by setting it; the program has one thread.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kReadWriteAll & ~mask;
}

void check_replaceable(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;  // nothing there (or nothing we may look at)
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return;
  const char* what = S_ISDIR(st.st_mode) ? "a directory" : "not a regular file";
  throw Fatal(" *** Error: cannot create file " + path + ": " + what + " of that name is in the way");
}

void make_room(const std::string& path) {
  check_replaceable(path);
  ::unlink(path.c_str());
}

int create_new(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kReadWriteAll);
}

int open_append(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kReadWriteAll);
}

int unnamed_scratch(const std::string& stem) {
  std::string name = stem + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

std::FILE* stream_of(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

std::string fresh_name(const std::string& stem) {
  std::string name = stem + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  ::unlink(name.c_str());
  return name;
}

bool set_new_file_mode(const std::string& path) {
  const Fd fd(open_regular(path, O_RDONLY));
  return fd.get() >= 0 && ::fchmod(fd.get(), new_file_mode()) == 0;
}

void cut_back(const std::string& path, std::uint64_t size) noexcept {
  const Fd fd(open_regular(path, O_WRONLY));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return;
  if (static_cast<std::uint64_t>(st.st_size) > size) (void)::ftruncate(fd.get(), static_cast<off_t>(size));
}

}  // namespace vantor
