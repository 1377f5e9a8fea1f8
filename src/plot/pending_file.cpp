// An output file written under a scratch name and renamed into place only when complete.
#include "plot/pending_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/fatal.h"
#include "text/new_file.h"

namespace vantor::plot {

namespace {

[[noreturn]] void cannot_write(const std::string& path, int err) {
  throw Fatal(" *** Error: cannot write " + path + ": " + std::strerror(err));
}

}  // namespace

PendingFile::PendingFile(std::string final_path) : final_(std::move(final_path)) {
  const std::filesystem::path p(final_);
  // The scratch name is the final name with a leading dot and six X's, in the same directory, so
  // "plots/page-1.png" gives "plots/.page-1.png.XXXXXX" and mkostemp replaces the X's.
  std::string name = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
  // mkostemp creates with O_EXCL: nothing standing at the name, a link
  // included, is ever opened.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) cannot_write(final_, errno);
  temp_ = name;
  // errno is saved before close and unlink can change it; the descriptor is closed by hand only
  // when no stream has taken it over.
  if (::fchmod(fd, new_file_mode()) != 0 || !(file_ = stream_of(fd, "wb"))) {
    const int err = errno;
    if (!file_) ::close(fd);
    ::unlink(temp_.c_str());
    cannot_write(final_, err);
  }
}

PendingFile::~PendingFile() {
  if (file_) std::fclose(file_);
  if (!committed_) ::unlink(temp_.c_str());
}

bool PendingFile::write(const void* data, std::size_t size) {
  if (!file_ || error_ != 0) return false;
  if (size == 0 || std::fwrite(data, 1, size, file_) == size) return true;
  // Only the first failure is kept; later writes return false at once and commit reports that
  // first errno.
  error_ = errno != 0 ? errno : EIO;
  return false;
}

cairo_status_t PendingFile::cairo_write(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<PendingFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void PendingFile::commit() {
  if (error_ != 0) cannot_write(final_, error_);
  std::FILE* f = file_;
  // file_ is cleared before fclose so the destructor never closes the stream again, even when a
  // Fatal follows; errno is reset so a failing fclose that sets none reports EIO.
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) cannot_write(final_, errno != 0 ? errno : EIO);
  if (std::rename(temp_.c_str(), final_.c_str()) != 0) cannot_write(final_, errno);
  committed_ = true;
}

}  // namespace vantor::plot
