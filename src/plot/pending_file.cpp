// An output file written under a temporary name and renamed into place only when complete.
#include "plot/pending_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "text/fatal.h"

namespace vantor::plot {

PendingFile::PendingFile(std::string final_path) : final_(std::move(final_path)) {
  const std::filesystem::path p(final_);
  temp_ = (p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) + ".tmp")).string();
}

PendingFile::~PendingFile() {
  if (!committed_) std::remove(temp_.c_str());
}

void PendingFile::commit() {
  if (std::rename(temp_.c_str(), final_.c_str()) != 0)
    throw Fatal(" *** Error: cannot write " + final_ + ": " + std::strerror(errno));
  committed_ = true;
}

}  // namespace vantor::plot
