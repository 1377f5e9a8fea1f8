// Text attributes of netCDF variables: classic text or one netCDF-4 string.
#include "history/nc_text.h"

#include <netcdf.h>

namespace vantor {

// Accepts only NC_CHAR text or a one-element NC_STRING attribute; a numeric attribute, or an array
// of several strings, gives nullopt just like an absent one.
std::optional<std::string> text_attribute_of(int ncid, int vid, const char* name) {
  nc_type type = NC_NAT;
  size_t len = 0;
  if (nc_inq_att(ncid, vid, name, &type, &len) != NC_NOERR) return std::nullopt;
  std::string v;
  if (type == NC_CHAR) {
    v.assign(len, ' ');
    if (len > 0 && nc_get_att_text(ncid, vid, name, v.data()) != NC_NOERR) return std::nullopt;
  } else if (type == NC_STRING && len == 1) {
    char* str = nullptr;
    const bool ok = nc_get_att_string(ncid, vid, name, &str) == NC_NOERR && str;
    if (ok) v = str;
    // The library's string is freed whether or not the read succeeded.
    if (str) nc_free_string(1, &str);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // The trim set is built with an explicit length of 2 so that it holds the NUL; a plain " \0"
  // literal would end at the NUL.
  const auto last = v.find_last_not_of(std::string(" \0", 2));
  // Present but all blanks or NULs (or zero length) gives an empty string, not nullopt.
  if (last == std::string::npos) return std::string();
  const auto first = v.find_first_not_of(std::string(" \0", 2));
  return v.substr(first, last - first + 1);
}

}  // namespace vantor
