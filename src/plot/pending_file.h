// An output file written under a temporary name and renamed into place only when complete.
#pragma once

#include <string>

namespace vantor::plot {

// The temporary name lies in the same directory as the final one, so the
// rename is atomic: readers see either the old file or the whole new one.
class PendingFile {
 public:
  explicit PendingFile(std::string final_path);
  ~PendingFile();  // removes the temporary file unless committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& temp_path() const { return temp_; }
  const std::string& final_path() const { return final_; }
  // Rename the temporary file to the final name; Fatal when that fails.
  void commit();

 private:
  std::string final_;
  std::string temp_;
  bool committed_ = false;
};

}  // namespace vantor::plot
