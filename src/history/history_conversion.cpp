// Writing the netCDF form of a model-form history file, through a temporary name.
#include "history/history_conversion.h"

#include <netcdf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "history/model_form.h"
#include "text/fatal.h"
#include "text/new_file.h"

namespace vantor {

namespace {

// The temporary file: removed unless the conversion completes. The library
// creates it under a fresh name, exclusively, so that nothing standing there
// (a link) is written through; it gets the mode the umask asks for, since
// others read the converted history too.
class TempOutput {
 public:
  explicit TempOutput(const std::string& final_path) : final_(final_path) {}
  // Closes an open id first and then deletes the temporary file; commit clears both, so only a
  // conversion that stopped partway loses its file.
  ~TempOutput() {
    if (ncid_ >= 0) nc_close(ncid_);
    if (!path_.empty()) std::remove(path_.c_str());
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  int create() {
    const std::string name = fresh_name(final_ + ".tmp");
    // An empty name means no fresh name was made; errno carries the reason.
    if (name.empty()) throw Fatal(" *** Error: cannot create " + final_ + ".tmpXXXXXX: " + std::strerror(errno));
    int id = -1;
    // NC_NOCLOBBER makes the create fail when the name already exists, and NC_64BIT_OFFSET writes
    // the 64-bit offset classic format (CDF-2).
    const int st = nc_create(name.c_str(), NC_NOCLOBBER | NC_64BIT_OFFSET, &id);
    // Unless something took the name meanwhile, a file left by the failure is ours.
    if (st != NC_NOERR && st != NC_EEXIST) std::remove(name.c_str());
    check(st, "create");
    // The id and path are kept only once the create succeeded, so the destructor never closes or
    // removes anything this object did not create.
    ncid_ = id;
    path_ = name;
    return ncid_;
  }
  void check(int status, const std::string& what) const {
    if (status != NC_NOERR) {
      throw Fatal(" *** Error: cannot write " + final_ + " (" + what + "): " + nc_strerror(status));
    }
  }
  void commit() {
    const int id = ncid_;
    // ncid_ is cleared before the close so that the destructor does not close the id again when
    // this close fails; path_ stays set, so any failure up to the rename leaves the temporary file
    // to be removed.
    ncid_ = -1;
    check(nc_close(id), "close");
    if (!set_new_file_mode(path_) || std::rename(path_.c_str(), final_.c_str()) != 0) {
      throw Fatal(" *** Error: cannot write " + final_ + ": " + std::strerror(errno));
    }
    // After the rename the name is the final file, which must not be removed.
    path_.clear();
  }

 private:
  std::string final_;
  std::string path_;
  int ncid_ = -1;
};

}  // namespace

void convert_history(const std::string& model_path, const std::string& nc_path) {
  ModelFormReader in(model_path);
  TempOutput out(nc_path);
  const int ncid = out.create();
  const bool has_lev = !in.lev().empty();
  int dlon = 0, dlat = 0, dlev = -1, dtim = 0, vlev = -1, vtim = 0;
  out.check(nc_def_dim(ncid, "lon", static_cast<size_t>(in.nlon()), &dlon), "lon");
  out.check(nc_def_dim(ncid, "lat", static_cast<size_t>(in.nlat()), &dlat), "lat");
  if (has_lev) out.check(nc_def_dim(ncid, "lev", in.lev().size(), &dlev), "lev");
  // An empty time list gives length 0, which netCDF takes as the unlimited dimension; the time
  // values are then not written.
  out.check(nc_def_dim(ncid, "time", in.time().size(), &dtim), "time");
  if (has_lev) out.check(nc_def_var(ncid, "lev", NC_FLOAT, 1, &dlev, &vlev), "lev");
  out.check(nc_def_var(ncid, "time", NC_FLOAT, 1, &dtim, &vtim), "time");
  if (const auto& t = in.title()) out.check(nc_put_att_text(ncid, NC_GLOBAL, "title", t->size(), t->data()), "title");
  std::vector<int> ids;
  for (const auto& v : in.vars()) {
    int dims[4];
    int nd = 0;
    // Dimensions go slowest first (time, then lev, then lat and lon), so one slice is nlat rows of
    // nlon values, and a Fixed variable has only lat and lon.
    if (v.shape != FormShape::Fixed) dims[nd++] = dtim;
    if (v.shape == FormShape::Levels) dims[nd++] = dlev;
    dims[nd++] = dlat;
    dims[nd++] = dlon;
    int id = 0;
    out.check(nc_def_var(ncid, v.name.c_str(), NC_FLOAT, nd, dims, &id), v.name);
    if (v.units) out.check(nc_put_att_text(ncid, id, "units", v.units->size(), v.units->data()), v.name + " units");
    ids.push_back(id);
  }
  out.check(nc_enddef(ncid), "header");
  if (has_lev) out.check(nc_put_var_float(ncid, vlev, in.lev().data()), "lev");
  if (!in.time().empty()) out.check(nc_put_var_float(ncid, vtim, in.time().data()), "time");

  // Slices of a Levels variable run level by level within each time: with nlev 10, slice 23 goes
  // to time 2, level 3. With no lev dimension, nlev is 1.
  const std::size_t nlev = has_lev ? in.lev().size() : 1;
  // One buffer of nlon times nlat floats is reused for every slice.
  std::vector<float> slice(static_cast<std::size_t>(in.nlon()) * static_cast<std::size_t>(in.nlat()));
  for (std::size_t v = 0; v < in.vars().size(); ++v) {
    const auto& var = in.vars()[v];
    for (std::uint64_t s = 0; s < var.slices; ++s) {
      in.read_slice(v, s, slice.data());
      size_t start[4], count[4];
      int nd = 0;
      if (var.shape == FormShape::Surface) {
        start[nd] = static_cast<size_t>(s);
        count[nd++] = 1;
      } else if (var.shape == FormShape::Levels) {
        start[nd] = static_cast<size_t>(s / nlev);
        count[nd++] = 1;
        start[nd] = static_cast<size_t>(s % nlev);
        count[nd++] = 1;
      }
      start[nd] = 0;
      count[nd++] = static_cast<size_t>(in.nlat());
      start[nd] = 0;
      count[nd++] = static_cast<size_t>(in.nlon());
      out.check(nc_put_vara_float(ncid, ids[v], start, count, slice.data()), var.name);
    }
  }
  // Commit comes only after every slice is written; a Fatal thrown earlier leaves the destructor
  // to remove the temporary file.
  out.commit();
}

}  // namespace vantor
