// A netCDF file being written by the sample generator: every call checked, the file closed on the way out.
#pragma once

#include <netcdf.h>

#include <string>
#include <vector>

namespace vantor::sample {

class NcFile {
 public:
  explicit NcFile(std::string path) : path_(std::move(path)) {}
  ~NcFile() {
    if (id_ >= 0) nc_close(id_);
  }
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;

  // Fatal naming the file and `what` unless `status` is NC_NOERR.
  void check(int status, const char* what) const;
  // Creates the file (replacing one there) with nc_create's `mode` flags, fill off.
  void create(int mode = NC_CLOBBER);
  int dim(const char* name, std::size_t len);
  int var(const char* name, nc_type type, std::vector<int> dims);
  void text(int var, const char* name, const std::string& value);
  void enddef();
  void close();
  int id() const { return id_; }

 private:
  std::string path_;
  int id_ = -1;
};

}  // namespace vantor::sample
