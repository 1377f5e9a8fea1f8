// The built-in CMIP names and the lookup of a field's variable.
#include "history/cf_names.h"

#include <netcdf.h>

#include <algorithm>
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

namespace {

// The lookup over a source of variables: `has` says whether it holds a
// variable of that name, `data_names` gives the names of its data variables
// (no coordinate variables).
template <class Has, class DataNames>
std::optional<std::string> resolve(std::string_view program_name, const NameMap& slot_names, const NameMap& site_names,
                                   std::string* why, Has has, DataNames data_names) {
  if (why) why->clear();
  const std::string key = upper_case(program_name);
  for (const NameMap* names : {&slot_names, &site_names}) {
    const auto it = names->find(key);
    if (it != names->end() && has(it->second)) return it->second;
  }
  if (const auto cmip = cmip_variable(key); cmip && has(std::string(*cmip))) return std::string(*cmip);
  const std::string exact(program_name);
  if (has(exact)) return exact;

  if (program_name.empty()) return std::nullopt;
  std::vector<std::string> same;
  for (const std::string& name : data_names()) {
    if (upper_case(name) == key) same.push_back(name);
  }
  if (same.size() == 1) return same.front();
  if (same.size() > 1 && why) {
    *why = "field " + key + ": variables";
    for (std::size_t k = 0; k < same.size(); ++k) *why += (k ? ", " : " ") + same[k];
    *why += " differ only in letter case; map the one to read";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> resolve_variable(int ncid, std::string_view program_name, const NameMap& slot_names,
                                            const NameMap& site_names, std::string* why) {
  const auto has = [ncid](const std::string& name) { return has_variable(ncid, name); };
  const auto data_names = [ncid] {
    std::vector<std::string> names;
    int nvars = 0;
    if (nc_inq_nvars(ncid, &nvars) != NC_NOERR) return names;
    for (int v = 0; v < nvars; ++v) {
      char name[NC_MAX_NAME + 1] = {};
      if (nc_inq_varname(ncid, v, name) == NC_NOERR && !coordinate_variable(ncid, v, name)) names.emplace_back(name);
    }
    return names;
  };
  return resolve(program_name, slot_names, site_names, why, has, data_names);
}

std::optional<std::string> resolve_variable(const std::vector<std::string>& variables, std::string_view program_name,
                                            const NameMap& slot_names, const NameMap& site_names, std::string* why) {
  const auto has = [&variables](const std::string& name) {
    return !name.empty() && std::find(variables.begin(), variables.end(), name) != variables.end();
  };
  return resolve(program_name, slot_names, site_names, why, has, [&variables] { return variables; });
}

}  // namespace vantor
