// Test helper: a small netCDF file built through the C library.
#include "support/nc_builder.h"

#include <stdexcept>

namespace vantor::test {

// A created file starts in define mode, which matches define_mode_'s initial true.
NcBuilder::NcBuilder(std::string path, int mode) : path_(std::move(path)) {
  check(nc_create(path_.c_str(), mode, &ncid_), "create");
}

// nc_open leaves the file in data mode, so the first definition has to call nc_redef through
// defining().
NcBuilder::NcBuilder(std::string path, Existing) : path_(std::move(path)), define_mode_(false) {
  check(nc_open(path_.c_str(), NC_WRITE, &ncid_), "open");
}

// After close(), ncid_ is -1 and nothing is closed twice. Without close(), queued values are
// dropped here unwritten.
NcBuilder::~NcBuilder() {
  if (ncid_ >= 0) nc_close(ncid_);
}

// Every error message has the form "path: what: library text".
void NcBuilder::check(int status, const std::string& what) const {
  if (status != NC_NOERR) throw std::runtime_error(path_ + ": " + what + ": " + nc_strerror(status));
}

// Every defining call passes through here, so nc_redef runs at most once per open file before
// close().
void NcBuilder::defining() {
  if (define_mode_) return;
  check(nc_redef(ncid_), "redefine");
  define_mode_ = true;
}

int NcBuilder::group(int parent, const std::string& name) {
  defining();
  int g = -1;
  check(nc_def_grp(parent, name.c_str(), &g), "group " + name);
  return g;
}

int NcBuilder::dim(int grp, const std::string& name, std::size_t len) {
  defining();
  int d = -1;
  check(nc_def_dim(grp, name.c_str(), len, &d), "dimension " + name);
  return d;
}

int NcBuilder::var(int grp, const std::string& name, nc_type type, const std::vector<int>& dims) {
  defining();
  int v = -1;
  check(nc_def_var(grp, name.c_str(), type, static_cast<int>(dims.size()), dims.data(), &v), "variable " + name);
  return v;
}

// Lookups work in either mode and never switch it.
int NcBuilder::dim_id(int grp, const std::string& name) const {
  int d = -1;
  check(nc_inq_dimid(grp, name.c_str(), &d), "dimension " + name);
  return d;
}

int NcBuilder::var_id(int grp, const std::string& name) const {
  int v = -1;
  check(nc_inq_varid(grp, name.c_str(), &v), "variable " + name);
  return v;
}

std::size_t NcBuilder::dim_len(int grp, int dim) const {
  std::size_t len = 0;
  check(nc_inq_dimlen(grp, dim, &len), "dimension length");
  return len;
}

void NcBuilder::text(int grp, int var, const std::string& name, const std::string& value) {
  defining();
  check(nc_put_att_text(grp, var, name.c_str(), value.size(), value.c_str()), "attribute " + name);
}

void NcBuilder::number(int grp, int var, const std::string& name, nc_type type, const std::vector<double>& values) {
  defining();
  // The doubles are converted by the library to the external type `type`.
  check(nc_put_att_double(grp, var, name.c_str(), type, values.size(), values.data()), "attribute " + name);
}

void NcBuilder::strings(int grp, int var, const std::string& name, const std::vector<std::string>& values) {
  defining();
  std::vector<const char*> p;
  for (const std::string& s : values) p.push_back(s.c_str());
  // The pointers borrow from `values` and stay valid only for the duration of this call.
  check(nc_put_att_string(grp, var, name.c_str(), p.size(), p.data()), "attribute " + name);
}

void NcBuilder::copy(int from, int from_var, const std::string& name, int grp, int var) {
  defining();
  check(nc_copy_att(from, from_var, name.c_str(), grp, var), "copying attribute " + name);
}

void NcBuilder::remove(int grp, int var, const std::string& name) {
  defining();
  check(nc_del_att(grp, var, name.c_str()), "deleting attribute " + name);
}

void NcBuilder::storage(int grp, int var, const std::vector<std::size_t>& chunks, int deflate_level) {
  defining();
  if (chunks.empty()) {
    check(nc_def_var_chunking(grp, var, NC_CONTIGUOUS, nullptr), "contiguous storage");
  } else {
    check(nc_def_var_chunking(grp, var, NC_CHUNKED, chunks.data()), "chunking");
  }
  // The arguments switch on shuffle and deflation at the given level. A level of 0 or less leaves
  // the variable uncompressed.
  if (deflate_level > 0) check(nc_def_var_deflate(grp, var, 1, 1, deflate_level), "deflation");
}

// Only queued; nothing is checked against the file until close() calls write().
void NcBuilder::values(int grp, int var, std::vector<double> v) { pending_.push_back({grp, var, true, {}, {}, std::move(v)}); }

void NcBuilder::values(int grp, int var, std::vector<std::size_t> start, std::vector<std::size_t> count,
                       std::vector<double> v) {
  pending_.push_back({grp, var, false, std::move(start), std::move(count), std::move(v)});
}

void NcBuilder::write(const Pending& p) const {
  char name[NC_MAX_NAME + 1] = {};
  int nd = 0;
  nc_type type = NC_NAT;
  // The variable's name is used in messages, and its type and rank decide how the values are put.
  check(nc_inq_var(p.grp, p.var, name, &type, &nd, nullptr, nullptr), "values");
  const std::string what = std::string("values of ") + name;
  std::vector<std::size_t> start = p.start, count = p.count;
  // For a whole variable, start is all zeros and count is each dimension's present length. An
  // unwritten record dimension therefore counts 0 and accepts no values.
  if (p.whole) {
    std::vector<int> dims(static_cast<std::size_t>(nd));
    check(nc_inq_vardimid(p.grp, p.var, dims.data()), what);
    start.assign(dims.size(), 0);
    for (int d : dims) count.push_back(dim_len(p.grp, d));
  }
  if (start.size() != static_cast<std::size_t>(nd) || count.size() != static_cast<std::size_t>(nd)) {
    throw std::runtime_error(path_ + ": " + what + ": start and count need one entry per dimension");
  }
  // The value count must equal the product of the counts. For example, {1, 48, 96} needs 4608
  // values, and a scalar variable with empty counts needs exactly 1.
  std::size_t n = 1;
  for (std::size_t c : count) n *= c;
  if (n != p.v.size()) {
    throw std::runtime_error(path_ + ": " + what + ": " + std::to_string(p.v.size()) + " given for " +
                             std::to_string(n));
  }
  // Float variables get their values cast to float here. Other types go as doubles and the library
  // converts them to the stored type.
  if (type == NC_FLOAT) {
    std::vector<float> f(p.v.size());
    for (std::size_t k = 0; k < f.size(); ++k) f[k] = static_cast<float>(p.v[k]);
    // A scalar has no start or count to give, so it is written whole.
    check(nd == 0 ? nc_put_var_float(p.grp, p.var, f.data())
                  : nc_put_vara_float(p.grp, p.var, start.data(), count.data(), f.data()),
          what);
  } else {
    check(nd == 0 ? nc_put_var_double(p.grp, p.var, p.v.data())
                  : nc_put_vara_double(p.grp, p.var, start.data(), count.data(), p.v.data()),
          what);
  }
}

void NcBuilder::close() {
  // NC_ENOTINDEFINE is accepted because an opened file with no new definitions is already in data
  // mode.
  const int st = nc_enddef(ncid_);
  if (st != NC_NOERR && st != NC_ENOTINDEFINE) check(st, "end of definitions");
  define_mode_ = false;
  // Writes happen in the order the values were given, so a later overlapping slab overwrites an
  // earlier one.
  for (const Pending& p : pending_) write(p);
  pending_.clear();
  check(nc_close(ncid_), "close");
  ncid_ = -1;
}

}  // namespace vantor::test
