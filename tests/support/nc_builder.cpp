// Test helper: a small netCDF file built through the C library.
#include "support/nc_builder.h"

#include <stdexcept>

namespace vantor::test {

NcBuilder::NcBuilder(std::string path, int mode) : path_(std::move(path)) {
  check(nc_create(path_.c_str(), mode, &ncid_), "create");
}

NcBuilder::~NcBuilder() {
  if (ncid_ >= 0) nc_close(ncid_);
}

void NcBuilder::check(int status, const std::string& what) const {
  if (status != NC_NOERR) throw std::runtime_error(path_ + ": " + what + ": " + nc_strerror(status));
}

int NcBuilder::group(int parent, const std::string& name) {
  int g = -1;
  check(nc_def_grp(parent, name.c_str(), &g), "group " + name);
  return g;
}

int NcBuilder::dim(int grp, const std::string& name, std::size_t len) {
  int d = -1;
  check(nc_def_dim(grp, name.c_str(), len, &d), "dimension " + name);
  return d;
}

int NcBuilder::var(int grp, const std::string& name, nc_type type, const std::vector<int>& dims) {
  int v = -1;
  check(nc_def_var(grp, name.c_str(), type, static_cast<int>(dims.size()), dims.data(), &v), "variable " + name);
  return v;
}

void NcBuilder::text(int grp, int var, const std::string& name, const std::string& value) {
  check(nc_put_att_text(grp, var, name.c_str(), value.size(), value.c_str()), "attribute " + name);
}

void NcBuilder::number(int grp, int var, const std::string& name, nc_type type, const std::vector<double>& values) {
  check(nc_put_att_double(grp, var, name.c_str(), type, values.size(), values.data()), "attribute " + name);
}

void NcBuilder::values(int grp, int var, std::vector<double> v) { pending_.push_back({grp, var, std::move(v)}); }

void NcBuilder::close() {
  const int st = nc_enddef(ncid_);
  if (st != NC_NOERR && st != NC_ENOTINDEFINE) check(st, "end of definitions");
  for (const Pending& p : pending_) check(nc_put_var_double(p.grp, p.var, p.v.data()), "values");
  pending_.clear();
  check(nc_close(ncid_), "close");
  ncid_ = -1;
}

}  // namespace vantor::test
