// Checked netCDF calls of the sample generator.
#include "sample/netcdf_writer.h"

#include "text/fatal.h"

namespace vantor::sample {

// Throws Fatal naming the file, the step and the library's message for the status.
void NcFile::check(int status, const char* what) const {
  if (status != NC_NOERR) {
    throw Fatal(" *** Error: cannot write " + path_ + " (" + what + "): " + nc_strerror(status));
  }
}

void NcFile::create(int mode) {
  check(nc_create(path_.c_str(), mode, &id_), "create");
  int old = 0;
  // Fill mode off skips pre-writing fill values. The history writer overwrites every variable in
  // full anyway.
  check(nc_set_fill(id_, NC_NOFILL, &old), "fill mode");
}

int NcFile::dim(const char* name, std::size_t len) {
  int d = -1;
  check(nc_def_dim(id_, name, len, &d), name);
  return d;
}

int NcFile::var(const char* name, nc_type type, std::vector<int> dims) {
  int v = -1;
  check(nc_def_var(id_, name, type, static_cast<int>(dims.size()), dims.data(), &v), name);
  return v;
}

void NcFile::text(int var, const char* name, const std::string& value) {
  check(nc_put_att_text(id_, var, name, value.size(), value.c_str()), name);
}

void NcFile::enddef() { check(nc_enddef(id_), "define mode"); }

void NcFile::close() {
  // id_ is cleared before nc_close, so if closing fails and check throws, the destructor does not
  // close the id again.
  const int id = id_;
  id_ = -1;
  check(nc_close(id), "close");
}

}  // namespace vantor::sample
