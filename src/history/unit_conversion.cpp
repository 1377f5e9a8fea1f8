// The unit-conversion table of the field fetch and the units normalisation.
#include "history/unit_conversion.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantor {

namespace {

enum class Op { None, Scale, Shift };

// One row of the table: which names it takes and what it does to them.
// Name lists hold whole names, each enclosed in blanks.
struct ConversionRow {
  std::string_view names;      // any model
  std::string_view ccm_names;  // only for atmosphere-model files
  std::string_view prefix;     // names that begin so (empty: none)
  Op op;
  double value;
  std::string_view units;
  std::string_view input;  // the units the row takes (empty: no fixed units)
};

// Tested in this order; the first row that applies is used.
constexpr std::array<ConversionRow, 8> kTable{{
    // metres per second to millimetres per day
    {" PRECL PRECC PRECIP TRANSP RUNOFF RUNOFT DRAIN AVAP INTVAP SURVAP FOGRAT ", " RAINF SNOWF ", "",
     Op::Scale, 86400000.0, "mm/day", "m/s"},
    // pascal to millibar
    {" PS PSLEV ", "", "", Op::Scale, 0.01, "mb", "Pa"},
    {"", "", "SLP", Op::None, 0.0, "mb", "hPa"},
    {"", "", "PRC", Op::None, 0.0, "mm/day", "mm/day"},
    {" ISCCP08 ", "", "", Op::Scale, 0.01, " ", ""},
    // kelvin to degrees Celsius (with 273.16)
    {" T TA TA_M TS TS_M TS2 TS2_M TS10 TOCEAN T_CDATA T_CRUTCH T_CRUCD ", "", "SAT", Op::Shift, -273.16,
     "@S@o@N@C", "K"},
    // metres to decametres
    {" Z200 Z500 Z850 ", "", "", Op::Scale, 0.1, "dam", "m"},
    // metres to millimetres
    {" WPUD WIPUD ", "", "", Op::Scale, 1000.0, "mm", "m"},
}};

bool listed(std::string_view list, std::string_view name) {
  if (list.empty() || name.find(' ') != std::string_view::npos) return false;
  for (std::size_t p = list.find(name); p != std::string_view::npos; p = list.find(name, p + 1)) {
    if (p > 0 && list[p - 1] == ' ' && p + name.size() < list.size() && list[p + name.size()] == ' ') return true;
  }
  return false;
}

bool applies(const ConversionRow& row, const Name8& curf, bool ccm) {
  const std::string_view name = curf.view().substr(0, curf.blank() ? 0 : static_cast<std::size_t>(curf.lenchr()));
  if (!name.empty() && (listed(row.names, name) || (ccm && listed(row.ccm_names, name)))) return true;
  return !row.prefix.empty() && curf.starts_with(row.prefix);
}

// Each spelling on the left becomes the text on the right.
struct UnitsRewrite {
  std::string_view from1, from2, to;
};
constexpr std::array<UnitsRewrite, 6> kNormal{{
    {"K", "k", "@S@o@N@K"},
    {"M", "m", "meters"},
    {"FRACTION", "fraction", " "},
    {"FLAG", "flag", " "},
    {"M/S", "M/S", "m/s"},
    {"W/M@S@2@N@", "W/M@S@2@N@", "W/m@S@2@N@"},
}};

// The first row of the table that applies to `curf`, or null.
const ConversionRow* row_of(const Name8& curf, const FixedText<8>& cmodel) {
  const bool ccm = cmodel == "CCM";
  for (const auto& row : kTable) {
    if (applies(row, curf, ccm)) return &row;
  }
  return nullptr;
}

}  // namespace

bool convert_units(const Name8& curf, const FixedText<8>& cmodel, double* arr, int n, Units30& units) {
  const ConversionRow* row = row_of(curf, cmodel);
  if (!row) return false;
  if (row->op == Op::Scale) {
    for (int k = 0; k < n; ++k) arr[k] = arr[k] * row->value;
  } else if (row->op == Op::Shift) {
    for (int k = 0; k < n; ++k) arr[k] = arr[k] + row->value;
  }
  units = row->units;
  return true;
}

std::optional<std::string> expected_input_units(const Name8& curf, const FixedText<8>& cmodel) {
  const ConversionRow* row = row_of(curf, cmodel);
  if (row && !row->input.empty()) return std::string(row->input);
  // Fields no row converts whose values the program takes in fixed units
  // all the same: cloud cover as a fraction (a file's "%" becomes 1).
  if (!row && (curf == "TOTCLD" || curf == "CLDTOT")) return std::string("fraction");
  return std::nullopt;
}

void normalise_units(Units30& units) {
  for (const auto& r : kNormal) {
    if (units == r.from1 || units == r.from2) units = r.to;
  }
}

}  // namespace vantor
