// Test helper: a small netCDF file built through the C library from a few
// calls: dimensions, variables with their attributes and values, groups.
// Values are kept until close(), which writes them all; every library call is
// checked and an error throws std::runtime_error naming the file and the call.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vantor::test {

class NcBuilder {
 public:
  // Creates `path` (replacing a file there); `mode`: nc_create's flags
  // (NC_NETCDF4 for groups, strings and big dimensions).
  explicit NcBuilder(std::string path, int mode = NC_CLOBBER);
  // Opens the existing file `path` to add to it or to overwrite values.
  struct Existing {};
  NcBuilder(std::string path, Existing);
  ~NcBuilder();
  NcBuilder(const NcBuilder&) = delete;
  NcBuilder& operator=(const NcBuilder&) = delete;

  int root() const { return ncid_; }
  // A group below `parent` (netCDF-4 files).
  int group(int parent, const std::string& name);
  // A dimension; `len` NC_UNLIMITED makes it the record dimension.
  int dim(const std::string& name, std::size_t len) { return dim(ncid_, name, len); }
  int dim(int grp, const std::string& name, std::size_t len);
  int var(const std::string& name, nc_type type, const std::vector<int>& dims) { return var(ncid_, name, type, dims); }
  int var(int grp, const std::string& name, nc_type type, const std::vector<int>& dims);
  // The id of a dimension or variable the group already has; throws when it has none.
  int dim_id(const std::string& name) const { return dim_id(ncid_, name); }
  int dim_id(int grp, const std::string& name) const;
  int var_id(const std::string& name) const { return var_id(ncid_, name); }
  int var_id(int grp, const std::string& name) const;
  // The present length of a dimension (of a record dimension: the records written so far).
  std::size_t dim_len(int dim) const { return dim_len(ncid_, dim); }
  std::size_t dim_len(int grp, int dim) const;
  // Attributes of variable `var` of the root group (NC_GLOBAL for the file's own).
  void text(int var, const std::string& name, const std::string& value) { text(ncid_, var, name, value); }
  void text(int grp, int var, const std::string& name, const std::string& value);
  void number(int var, const std::string& name, nc_type type, const std::vector<double>& values) {
    number(ncid_, var, name, type, values);
  }
  void number(int grp, int var, const std::string& name, nc_type type, const std::vector<double>& values);
  // An attribute of type NC_STRING (netCDF-4 files).
  void strings(int var, const std::string& name, const std::vector<std::string>& values) {
    strings(ncid_, var, name, values);
  }
  void strings(int grp, int var, const std::string& name, const std::vector<std::string>& values);
  // Copies attribute `name` of variable `from_var` of the open file (or group) `from` to `var`.
  void copy(int from, int from_var, const std::string& name, int var) { copy(from, from_var, name, ncid_, var); }
  void copy(int from, int from_var, const std::string& name, int grp, int var);
  // Deletes an attribute the variable has.
  void remove(int var, const std::string& name) { remove(ncid_, var, name); }
  void remove(int grp, int var, const std::string& name);
  // How variable `var` is stored (netCDF-4 files): in chunks of these
  // lengths (slowest dimension first), or contiguous when `chunks` is empty;
  // deflated at `deflate_level` (1..9; 0: not).
  void storage(int var, const std::vector<std::size_t>& chunks, int deflate_level = 0) {
    storage(ncid_, var, chunks, deflate_level);
  }
  void storage(int grp, int var, const std::vector<std::size_t>& chunks, int deflate_level = 0);
  // The values of a variable, in file order, converted to its type on writing
  // (to NC_FLOAT as a C++ cast would); their number must fill the variable.
  void values(int var, std::vector<double> v) { values(ncid_, var, std::move(v)); }
  void values(int grp, int var, std::vector<double> v);
  // The values of the slab `count` long from `start` in each dimension (slowest first).
  void values(int var, std::vector<std::size_t> start, std::vector<std::size_t> count, std::vector<double> v) {
    values(ncid_, var, std::move(start), std::move(count), std::move(v));
  }
  void values(int grp, int var, std::vector<std::size_t> start, std::vector<std::size_t> count, std::vector<double> v);
  // Ends the definitions, writes every value given and closes the file.
  void close();

 private:
  void check(int status, const std::string& what) const;
  // Enters define mode when the file was opened outside it.
  void defining();
  struct Pending {
    int grp, var;
    bool whole;  // the whole variable, else the slab start/count
    std::vector<std::size_t> start, count;
    std::vector<double> v;
  };
  void write(const Pending& p) const;
  std::string path_;
  int ncid_ = -1;
  bool define_mode_ = true;
  std::vector<Pending> pending_;
};

}  // namespace vantor::test
