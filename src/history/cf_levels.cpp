// The kind of a variable's levels and the value a title prints for each, from
// the level coordinate's standard name, formula terms, units and values.
#include "history/cf_levels.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>

#include "history/nc_text.h"
#include "text/shown_text.h"

namespace vantor {

namespace {

constexpr const char* kHybridName = "atmosphere_hybrid_sigma_pressure_coordinate";
constexpr const char* kSigmaName = "atmosphere_sigma_coordinate";
// The reference pressure that turns ap into a fraction of a surface pressure.
constexpr double kReferencePa = 100000.0;

std::string quoted(const std::string& s) { return "\"" + shown_text(s) + "\""; }

bool one_of(const std::string& v, std::initializer_list<const char*> set) {
  return std::any_of(set.begin(), set.end(), [&](const char* s) { return v == s; });
}

std::string number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

double metres_per_unit(const std::string& u) {
  if (one_of(u, {"m", "metre", "metres", "meter", "meters"})) return 1.0;
  if (u == "km") return 1000.0;
  return 0.0;
}

bool is_height_name(const std::string& sn) {
  return one_of(sn, {"height", "altitude", "depth"}) || sn.rfind("height_above_", 0) == 0;
}

// The variables a coordinate's formula_terms attribute names, by term
// ("a: hyam b: hybm" or "a:hyam b:hybm"). Empty when it names none or
// cannot be read as term/variable pairs.
std::map<std::string, std::string> formula_terms(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string w; in >> w;) {
    const std::size_t colon = w.find(':');
    if (colon != std::string::npos && colon + 1 < w.size()) {
      tokens.push_back(w.substr(0, colon + 1));
      tokens.push_back(w.substr(colon + 1));
    } else {
      tokens.push_back(w);
    }
  }
  std::map<std::string, std::string> out;
  for (std::size_t k = 0; k < tokens.size(); k += 2) {
    const std::string& term = tokens[k];
    if (term.size() < 2 || term.back() != ':' || k + 1 >= tokens.size() || tokens[k + 1].find(':') != std::string::npos) {
      return {};
    }
    out[term.substr(0, term.size() - 1)] = tokens[k + 1];
  }
  return out;
}

// The first value that is not finite or does not round into the title's
// field; -1 when every one fits.
long first_misfit(const std::vector<double>& v) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (!std::isfinite(v[k]) || std::round(v[k]) < kLevelTitleMin || std::round(v[k]) > kLevelTitleMax) {
      return static_cast<long>(k);
    }
  }
  return -1;
}

bool whole_numbers(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return x == std::round(x); });
}

bool within_unit_interval(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return x >= 0.0 && x <= 1.0; });
}

// Reads the variable a formula term names: numeric, 1-D, one value per
// level, unpacked by scale_factor/add_offset. Returns the reason it cannot
// be used, empty on success; `units` gets its units attribute.
std::string read_term(int ncid, const std::string& term, const std::string& name, std::size_t levels,
                      std::vector<double>& out, std::string& units) {
  const std::string what = "formula_terms term " + quoted(term) + ": variable " + quoted(name);
  int vid = -1;
  if (nc_inq_varid(ncid, name.c_str(), &vid) != NC_NOERR) {
    return "formula_terms term " + quoted(term) + " names variable " + quoted(name) + ", which is not in the file";
  }
  int nd = 0;
  nc_type type = NC_NAT;
  if (nc_inq_varndims(ncid, vid, &nd) != NC_NOERR || nc_inq_vartype(ncid, vid, &type) != NC_NOERR) {
    return what + " cannot be read";
  }
  if (type == NC_CHAR || type == NC_STRING) return what + " is not numeric";
  if (nd != 1) return what + " has " + std::to_string(nd) + " dimensions, not one";
  int dim = -1;
  size_t len = 0;
  if (nc_inq_vardimid(ncid, vid, &dim) != NC_NOERR || nc_inq_dimlen(ncid, dim, &len) != NC_NOERR) {
    return what + " cannot be read";
  }
  if (len != levels) {
    return what + " has " + std::to_string(len) + " values, not one for each of the " + std::to_string(levels) +
           " levels";
  }
  out.assign(len, 0.0);
  if (const int st = nc_get_var_double(ncid, vid, out.data()); st != NC_NOERR && st != NC_ERANGE) {
    return what + ": " + nc_strerror(st);
  }
  double scale = 1.0, offset = 0.0;
  nc_type at = NC_NAT;
  size_t alen = 0;
  if (nc_inq_att(ncid, vid, "scale_factor", &at, &alen) == NC_NOERR && alen == 1) {
    nc_get_att_double(ncid, vid, "scale_factor", &scale);
  }
  if (nc_inq_att(ncid, vid, "add_offset", &at, &alen) == NC_NOERR && alen == 1) {
    nc_get_att_double(ncid, vid, "add_offset", &offset);
  }
  for (double& x : out) x = x * scale + offset;
  units = text_or_empty(ncid, vid, "units");
  return {};
}

}  // namespace

double hpa_per_unit(const std::string& units) {
  if (units == "Pa") return 0.01;
  if (one_of(units, {"hPa", "mb", "mbar", "millibar", "millibars"})) return 1.0;
  if (units == "kPa") return 10.0;
  if (units == "bar") return 1000.0;
  return 0.0;
}

LevelAxis read_level_axis(int variable_group, const CfAxis& level, const std::string& file,
                          const std::string& variable) {
  // The coordinate and the variables its formula names sit in the coordinate's group.
  const int ncid = level.group >= 0 ? level.group : variable_group;
  LevelAxis out;
  if (!level.present()) return out;
  const std::string head =
      "*** Error: history file " + file + ": variable " + quoted(variable) + ": dimension " + quoted(level.name) + ": ";
  auto refuse = [&](const std::string& why) {
    LevelAxis f;
    f.fault = head + why;
    return f;
  };
  // The title values of a kind: rounded, or refused when one does not fit.
  auto finish = [&](LevelKind kind, std::vector<double> v, const std::string& label, const std::string& what) {
    if (const long k = first_misfit(v); k >= 0) {
      return refuse("level " + std::to_string(k + 1) + ": " + what + " " + number(v[static_cast<std::size_t>(k)]) +
                    " is not a value a title prints (" + number(kLevelTitleMin) + " to " + number(kLevelTitleMax) +
                    ")");
    }
    for (double& x : v) x = std::round(x);
    LevelAxis a;
    a.kind = kind;
    a.title_values = std::move(v);
    a.units_label = label;
    return a;
  };
  auto index = [&]() {
    std::vector<double> v(level.size);
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<double>(k + 1);
    return finish(LevelKind::model_level, v, "level index", "index");
  };

  int cvid = -1;
  if (level.coordinate.empty() || level.values.size() != level.size ||
      nc_inq_varid(ncid, level.coordinate.c_str(), &cvid) != NC_NOERR) {
    return index();
  }
  const std::vector<double>& values = level.values;
  const std::string& sn = level.standard_name;
  const std::string& units = level.units;
  const std::string coord = "coordinate " + quoted(level.coordinate);
  const std::map<std::string, std::string> terms =
      sn == kHybridName || sn == kSigmaName ? formula_terms(text_or_empty(ncid, cvid, "formula_terms"))
                                            : std::map<std::string, std::string>{};
  auto term = [&](const std::string& t, std::vector<double>& v, std::string& u) {
    const std::string why = read_term(ncid, t, terms.at(t), level.size, v, u);
    return why.empty() ? why : coord + ": " + why;
  };

  // Hybrid sigma-pressure levels by their coefficients.
  if (sn == kHybridName && terms.count("b") && (terms.count("a") || terms.count("ap"))) {
    std::vector<double> a, b;
    std::string au, bu;
    if (std::string why = term("b", b, bu); !why.empty()) return refuse(why);
    std::vector<double> v(level.size);
    if (terms.count("a")) {
      if (std::string why = term("a", a, au); !why.empty()) return refuse(why);
      for (std::size_t k = 0; k < v.size(); ++k) v[k] = 1000.0 * (a[k] + b[k]);
    } else {
      if (std::string why = term("ap", a, au); !why.empty()) return refuse(why);
      const double hpa = au.empty() ? hpa_per_unit("Pa") : hpa_per_unit(au);
      if (hpa <= 0.0) {
        return refuse(coord + ": formula_terms term \"ap\": variable " + quoted(terms.at("ap")) + " has units " +
                      quoted(au) + ", not a pressure");
      }
      for (std::size_t k = 0; k < v.size(); ++k) v[k] = 1000.0 * (a[k] * hpa * 100.0 / kReferencePa + b[k]);
    }
    return finish(LevelKind::hybrid_pressure, v, "1000 x (a + b)", "1000 x (a + b)");
  }

  // Sigma levels: the sigma term, else the coordinate itself.
  if (sn == kSigmaName) {
    std::vector<double> s = values;
    std::string su;
    if (terms.count("sigma")) {
      if (std::string why = term("sigma", s, su); !why.empty()) return refuse(why);
    }
    for (double& x : s) x *= 1000.0;
    return finish(LevelKind::sigma, s, "1000 x sigma", "1000 x sigma");
  }

  // Pressure levels, in hPa.
  if (const double hpa = hpa_per_unit(units); hpa > 0.0 || sn == "air_pressure") {
    if (hpa <= 0.0) return refuse(coord + ": standard_name \"air_pressure\" with units " + quoted(units) +
                                  ", not a pressure unit vantor reads (Pa, hPa, kPa, mb, mbar, millibar, bar)");
    std::vector<double> v = values;
    for (double& x : v) x *= hpa;
    return finish(LevelKind::pressure, v, "hPa", "pressure (hPa)");
  }

  // Heights, in metres, or in kilometres when metres do not fit.
  if (const double m = metres_per_unit(units); m > 0.0 || is_height_name(sn)) {
    if (m <= 0.0) {
      return refuse(coord + ": standard_name " + quoted(sn) + " with units " + quoted(units) +
                    ", not a length vantor reads (m, km)");
    }
    std::vector<double> v = values;
    for (double& x : v) x *= m;
    if (first_misfit(v) < 0) return finish(LevelKind::height, v, "m", "height (m)");
    for (double& x : v) x /= 1000.0;
    return finish(LevelKind::height, v, "km", "height (km)");
  }

  // Fractions of the surface pressure given as the coordinate itself.
  const bool fraction = within_unit_interval(values) && !whole_numbers(values);
  if (fraction && sn == kHybridName) {
    std::vector<double> v = values;
    for (double& x : v) x *= 1000.0;
    return finish(LevelKind::hybrid_pressure, v, "1000 x (a + b)", "1000 x (a + b)");
  }
  if (fraction && sn.empty() && one_of(units, {"", "1", "level", "levels", "sigma", "sigma_level"})) {
    std::vector<double> v = values;
    for (double& x : v) x *= 1000.0;
    return finish(LevelKind::sigma, v, "1000 x sigma", "1000 x sigma");
  }

  // Any other level: its coordinate value where the title can print it.
  if (first_misfit(values) >= 0) return index();
  return finish(LevelKind::model_level, values, units.empty() ? "level" : units, "coordinate value");
}

}  // namespace vantor
