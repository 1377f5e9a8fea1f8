// The variables of each page in the netCDF twin of a plot file.
#include "plot/netcdf_page_variables.h"

#include <cctype>

#include <netcdf.h>

namespace vantor::plot {

// Reads the name left to right. For "p004_2_TS" it reads page 4 up to index 4, checks the
// underscore, skips panel digit 2, checks the next underscore and needs at least one character
// after it. A page number of 0 reads as no page, so the caller skips it.
int page_of_variable(const std::string& name) {
  // "p" + three or more digits + "_" + panel digits + "_" + the field's name.
  if (name.size() < 7 || name[0] != 'p') return 0;
  std::size_t i = 1;
  int page = 0;
  // The page < 100000 bound ends the accumulation before a long run of digits can overflow int.
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && page < 100000)
    page = page * 10 + (name[i++] - '0');
  // i < 4 demands at least three page digits.
  if (i < 4 || i >= name.size() || name[i] != '_') return 0;
  const std::size_t panel = ++i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == panel || i + 1 >= name.size() || name[i] != '_') return 0;
  return page;
}

NetcdfPageVariables read_netcdf_page_variables(const std::string& path) {
  NetcdfPageVariables out;
  int ncid = -1;
  int st = nc_open(path.c_str(), NC_NOWRITE, &ncid);
  if (st != NC_NOERR) {
    out.why = nc_strerror(st);
    return out;
  }
  int nvars = 0;
  st = nc_inq_nvars(ncid, &nvars);
  for (int v = 0; st == NC_NOERR && v < nvars; ++v) {
    char name[NC_MAX_NAME + 1] = {};
    st = nc_inq_varname(ncid, v, name);
    if (st != NC_NOERR) break;
    if (const int page = page_of_variable(name)) out.by_page[page].push_back(name);
  }
  // Any failure after opening drops what was listed, so the result is either readable and complete
  // or empty with a reason. The file is closed in both cases.
  if (st != NC_NOERR) {
    out.why = nc_strerror(st);
    out.by_page.clear();
  } else {
    out.readable = true;
  }
  nc_close(ncid);
  return out;
}

}  // namespace vantor::plot
