// The built-in CMIP names and the lookup of a field's variable.
#include "history/cf_names.h"

#include <netcdf.h>

#include <array>
#include <cctype>
#include <vector>

namespace vantor {

namespace {

// ORO, the atmosphere model's land-sea code, has no CMIP variable; surface
// height (orog) is TOPOG. The program's total cloud is TOTCLD; CLDTOT is the
// same field as other models name it.
constexpr std::array<CmipName, 21> kTable{{
    {"TS", "ts", ""},
    {"TS2", "tas", ""},
    {"PS", "ps", ""},
    {"PSLEV", "psl", ""},
    {"T", "ta", ""},
    {"U", "ua", ""},
    {"V", "va", ""},
    {"Q", "hus", ""},
    {"PRECIP", "pr", "read before PRECL + PRECC"},
    {"PRECC", "prc", ""},
    {"AVAP", "evspsbl", ""},
    {"RUNOFF", "mrro", ""},
    {"TOTCLD", "clt", "% -> 1"},
    {"CLDTOT", "clt", "% -> 1"},
    {"LMASK", "sftlf", ">= 50 % is land (1), else ocean (0)"},
    {"TOPOG", "orog", ""},
    {"QFLR", "hfls", ""},
    {"HFLR", "hfss", ""},
    {"FIRTP", "rlut", ""},
    {"CLRLT", "rlutcs", ""},
    {"SOLIN", "rsdt", ""},
}};

std::string upper_case(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool has_variable(int ncid, const std::string& name) {
  int vid = -1;
  return !name.empty() && nc_inq_varid(ncid, name.c_str(), &vid) == NC_NOERR;
}

// A variable of one dimension named as the variable: a coordinate, not data.
bool coordinate_variable(int ncid, int vid, const char* name) {
  int nd = 0, d0 = -1;
  char dname[NC_MAX_NAME + 1] = {};
  return nc_inq_varndims(ncid, vid, &nd) == NC_NOERR && nd == 1 && nc_inq_vardimid(ncid, vid, &d0) == NC_NOERR &&
         nc_inq_dimname(ncid, d0, dname) == NC_NOERR && std::string_view(name) == dname;
}

}  // namespace

std::span<const CmipName> cmip_names() { return kTable; }

std::optional<std::string_view> cmip_variable(std::string_view program_name) {
  for (const CmipName& n : kTable) {
    if (n.field == program_name) return n.variable;
  }
  return std::nullopt;
}

std::optional<std::string> resolve_variable(int ncid, std::string_view program_name, const NameMap& slot_names,
                                            const NameMap& site_names, std::string* why) {
  if (why) why->clear();
  const std::string key = upper_case(program_name);
  for (const NameMap* names : {&slot_names, &site_names}) {
    const auto it = names->find(key);
    if (it != names->end() && has_variable(ncid, it->second)) return it->second;
  }
  if (const auto cmip = cmip_variable(key); cmip && has_variable(ncid, std::string(*cmip))) return std::string(*cmip);
  const std::string exact(program_name);
  if (has_variable(ncid, exact)) return exact;

  int nvars = 0;
  if (program_name.empty() || nc_inq_nvars(ncid, &nvars) != NC_NOERR) return std::nullopt;
  std::vector<std::string> same;
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1] = {};
    if (nc_inq_varname(ncid, v, name) != NC_NOERR || upper_case(name) != key) continue;
    if (!coordinate_variable(ncid, v, name)) same.emplace_back(name);
  }
  if (same.size() == 1) return same.front();
  if (same.size() > 1 && why) {
    *why = "field " + key + ": variables";
    for (std::size_t k = 0; k < same.size(); ++k) *why += (k ? ", " : " ") + same[k];
    *why += " differ only in letter case; map the one to read";
  }
  return std::nullopt;
}

}  // namespace vantor
