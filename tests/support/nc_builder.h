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
  ~NcBuilder();
  NcBuilder(const NcBuilder&) = delete;
  NcBuilder& operator=(const NcBuilder&) = delete;

  int root() const { return ncid_; }
  // A group below `parent` (netCDF-4 files).
  int group(int parent, const std::string& name);
  int dim(const std::string& name, std::size_t len) { return dim(ncid_, name, len); }
  int dim(int grp, const std::string& name, std::size_t len);
  int var(const std::string& name, nc_type type, const std::vector<int>& dims) { return var(ncid_, name, type, dims); }
  int var(int grp, const std::string& name, nc_type type, const std::vector<int>& dims);
  // Attributes of variable `var` of the root group (NC_GLOBAL for the file's own).
  void text(int var, const std::string& name, const std::string& value) { text(ncid_, var, name, value); }
  void text(int grp, int var, const std::string& name, const std::string& value);
  void number(int var, const std::string& name, nc_type type, const std::vector<double>& values) {
    number(ncid_, var, name, type, values);
  }
  void number(int grp, int var, const std::string& name, nc_type type, const std::vector<double>& values);
  // The values of a variable, in file order, converted to its type on writing.
  void values(int var, std::vector<double> v) { values(ncid_, var, std::move(v)); }
  void values(int grp, int var, std::vector<double> v);
  // Ends the definitions, writes every value given and closes the file.
  void close();

 private:
  void check(int status, const std::string& what) const;
  struct Pending {
    int grp, var;
    std::vector<double> v;
  };
  std::string path_;
  int ncid_ = -1;
  std::vector<Pending> pending_;
};

}  // namespace vantor::test
