// The variables of each page in the netCDF twin of a plot file (data_gcm.nc),
// named "pNNN_PANEL_NAME" by the program that writes it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vantor::plot {

struct NetcdfPageVariables {
  bool readable = false;
  std::string why;                                  // when not readable: the reason
  std::map<int, std::vector<std::string>> by_page;  // page number -> variable names, in file order
};

// Lists the variables of every page; a file that is missing or cannot be read
// is reported in `why`, never thrown.
NetcdfPageVariables read_netcdf_page_variables(const std::string& path);

// The page a variable name belongs to ("p004_2_TS" -> 4), 0 for other names.
int page_of_variable(const std::string& name);

}  // namespace vantor::plot
