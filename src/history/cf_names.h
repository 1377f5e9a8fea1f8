// Which variable of a file read by its coordinates holds a field of the
// program: the names the site file maps, the CMIP names the program knows,
// the field's own name, or that name in other letter case.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_catalogue.h"

namespace vantor {

// One row of the built-in table: the program's field and the CMIP variable
// that holds it, with what the read does to the variable's values.
struct CmipName {
  std::string_view field;     // the program's name
  std::string_view variable;  // the CMIP variable
  std::string_view note;      // what the read does beyond the usual units step ("" for nothing)
};

// The built-in table, in the order the README lists it.
std::span<const CmipName> cmip_names();

// The CMIP variable the built-in table gives field `program_name` (upper
// case), or nullopt.
std::optional<std::string_view> cmip_variable(std::string_view program_name);

// The variable of the file or group `ncid` that holds field `program_name`:
// first the variable the run's own map names (`slot_names`), then the site's
// map (`site_names`), then the built-in table, each when the file has that
// variable; then a variable named exactly so; then the one variable, other
// than a coordinate variable, whose name differs only in letter case.
// nullopt when none is found; when `why` is given, it then says why a name
// that differs only in case was not taken (two or more of them), else it is
// left empty.
std::optional<std::string> resolve_variable(int ncid, std::string_view program_name, const NameMap& slot_names,
                                            const NameMap& site_names, std::string* why = nullptr);

// The same lookup over the data variables of a run of many files
// (`variables`, as CfRunReader::variables lists them: coordinates left out).
std::optional<std::string> resolve_variable(const std::vector<std::string>& variables, std::string_view program_name,
                                            const NameMap& slot_names, const NameMap& site_names,
                                            std::string* why = nullptr);

}  // namespace vantor
