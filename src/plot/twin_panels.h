// The first field of every panel in the netCDF twin of a plot file
// (data_gcm.nc): its values with the cells without data marked, its titles and
// the expression it is plotted by, page by page.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plot/panel_title_parts.h"

namespace vantor::plot {

struct TwinField {
  int page = 0;
  int panel = 0;
  std::string variable;    // "p004_2_TS2"
  std::string long_name;   // the panel title as written
  PanelTitleParts title;   // its parts
  std::string expression;  // the plotted expression ("TS2", "PRECC+PRECL")
  std::string units;       // the units attribute, else the markup units as written
  std::string area_means;  // the listing's area-mean line of the field, as written
  std::string statistics;  // the listing's comparison with panel 1, as written
  int nlon = 0;
  int nlat = 0;
  // nlon * nlat values, longitude fastest, rows south to north as the file
  // stores them; NaN where the field has no value (_FillValue, not finite).
  std::vector<double> values;
};

struct TwinPanels {
  bool readable = false;
  std::string why;  // when not readable: the reason
  // page -> its panels' first fields, in panel order.
  std::map<int, std::vector<TwinField>> pages;
};

// Reads every panel's first field: the first variable named
// p<page>_<panel>_<name> of each panel that lies on latitude and longitude
// (the zonal means beside it are passed over). A file that is missing or
// cannot be read is reported in `why`, never thrown.
TwinPanels read_twin_panels(const std::string& path);

}  // namespace vantor::plot
