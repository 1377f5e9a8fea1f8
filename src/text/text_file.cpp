// Output text files and the listing on standard output.
#include "text/text_file.h"

#include <cerrno>
#include <cstring>

#include "text/fatal.h"
#include "text/new_file.h"

namespace vantor {

namespace {

// An err of 0 means there is no errno text to add to the message.
[[noreturn]] void write_failed(const std::string& path, int err) {
  std::string m = " *** Error: cannot write file " + path;
  if (err != 0) m += std::string(": ") + std::strerror(err);
  throw Fatal(m);
}

[[noreturn]] void listing_failed(int err) {
  std::string m = " *** Error: cannot write standard output";
  if (err != 0) m += std::string(": ") + std::strerror(err);
  throw Fatal(m);
}

}  // namespace

void TextFile::create(const std::string& path) {
  close();
  // Created as a new file: an old file that could not be removed, or a link
  // planted meanwhile, is an error rather than something written through.
  make_room(path);
  // create_new uses O_EXCL, so it fails if anything appeared at the path after make_room.
  // stream_of closes the descriptor when fdopen fails.
  f_ = stream_of(create_new(path), "w");
  if (!f_) throw Fatal(" *** Error: cannot create file " + path + ": " + std::strerror(errno));
  owned_ = true;
  path_ = path;
}

void TextFile::append(const std::string& path) {
  close();
  f_ = stream_of(open_append(path), "a");
  if (!f_) throw Fatal(" *** Error: cannot open file " + path + ": " + std::strerror(errno));
  owned_ = true;
  path_ = path;
}

// With owned_ false, close() only flushes the stream and the destructor leaves it open.
void TextFile::adopt(std::FILE* f, std::string name) {
  close();
  f_ = f;
  owned_ = false;
  path_ = std::move(name);
}

void TextFile::close() {
  if (!f_) return;
  // f_ and path_ are cleared before anything can throw, so after a Fatal the object is closed and
  // the destructor does not close the stream a second time.
  std::FILE* f = f_;
  f_ = nullptr;
  std::string p = std::move(path_);
  path_.clear();
  // ferror must be read before fclose, because afterwards the stream can no longer be queried. It
  // reports failures from writes made through stream() that nothing checked.
  const bool bad = std::ferror(f) != 0;
  errno = 0;
  // errno is cleared beforehand so that a stale value from an earlier call is not reported as the
  // cause.
  const int rc = owned_ ? std::fclose(f) : std::fflush(f);
  const int err = rc != 0 ? errno : 0;
  if (bad || rc != 0) write_failed(p, err);
}

// Flushing first makes the position match the bytes actually handed to the file, a size that
// cut_back can later return to.
std::uint64_t TextFile::flushed_size() {
  flush();
  if (!f_) return 0;
  errno = 0;
  const off_t at = ::ftello(f_);
  if (at < 0) write_failed(path_, errno);
  return static_cast<std::uint64_t>(at);
}

void TextFile::drop() noexcept {
  if (f_ && owned_) std::fclose(f_);
  f_ = nullptr;
  path_.clear();
}

void TextFile::line(std::string_view s) {
  if (!f_) return;
  errno = 0;
  if (std::fwrite(s.data(), 1, s.size(), f_) != s.size() || std::fputc('\n', f_) == EOF) write_failed(path_, errno);
}

void TextFile::flush() {
  if (!f_) return;
  errno = 0;
  if (std::fflush(f_) != 0) write_failed(path_, errno);
}

void listing_line(std::string_view s) {
  errno = 0;
  if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fputc('\n', stdout) == EOF) listing_failed(errno);
}

void flush_listing() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  // errno is saved before ferror runs, so a later call cannot change the value that gets reported.
  const int err = errno;
  if (!flushed) listing_failed(err);
  // A flush that succeeds can still follow an earlier failed write to stdout. The stream's error
  // flag remembers that failure, which is reported here without an errno.
  if (std::ferror(stdout) != 0) listing_failed(0);
}

}  // namespace vantor
