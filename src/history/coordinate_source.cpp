// Any other history file, read by its coordinates: the variable that holds
// a field (by the run's and the site's names, the CMIP table, or its own
// name), its units turned into those the program's unit step takes.
#include "history/coordinate_source.h"

#include <netcdf.h>

#include <algorithm>

#include "core/missing_flags.h"
#include "history/cf_field_reader.h"
#include "history/cf_names.h"
#include "history/cf_units.h"
#include "history/land_fraction_mask.h"
#include "history/unit_conversion.h"
#include "text/fatal.h"
#include "text/shown_text.h"
#include "text/text_file.h"

namespace vantor {

bool CoordinateSource::holds(std::string_view name, int run) const {
  return !name.empty() && variable_of(name, run).has_value();
}

std::optional<std::string> CoordinateSource::variable_of(std::string_view name, int run, std::string* why) const {
  const OpenHistory& e = e_;
  const NameMap& own = cat_.run_options(run).names;
  // A run of many files has no one open file: its files' variables, as indexed.
  if (e.data < 0 && e.cf) return resolve_variable(e.cf->variables(), name, own, cat_.names, why);
  return resolve_variable(e.data, name, own, cat_.names, why);
}

FieldValue CoordinateSource::read(const FieldRead& r, ReadContext& ctx) {
  const OpenHistory& e = e_;
  FieldValue value = value_of(e);
  const Name8& curf = r.name;
  CfFieldRequest q;
  q.variable = curf.blank() ? std::string() : std::string(curf.content());
  // The variable that holds the field: mapped, the field's own name, or that name in other letter case.
  std::string why;
  if (auto var = variable_of(q.variable, r.run, &why)) {
    q.variable = *var;
  }
  q.period = r.period;
  q.seasons = on(cat_.LSEAS3);
  q.level = r.level;
  q.years = cat_.run_options(r.run).years;
  CfFieldResult got = e.cf->read(q);
  const std::string& mask_file = cat_.run_options(r.run).mask;
  if (!got.found && curf == "LMASK" && !mask_file.empty() && e.codes) {
    // A run without a land mask of its own has that of its slot's mask file.
    for (int k = 0; k < kStdPoints; ++k) {
      const std::int32_t code = (*e.codes)[static_cast<std::size_t>(k)];
      value.field[static_cast<std::size_t>(k)] = code < 0 ? kMissing : code;
    }
    value.units = Units30(" ");
    value.source.read_from(mask_file);
    return value;
  }
  if (!got.found) {
    listing_line(Title80(nc_strerror(NC_ENOTVAR)).view());
    if (!why.empty()) listing_line(why);
    value.units = Units30(" ");
    value.status = FetchStatus::missing_variable;
    return value;
  }
  // A land mask from a land-area fraction: half the cell or more is land.
  if (curf == "LMASK" && q.variable != "LMASK" && got.units) {
    std::string note;
    if (const UnitsChange c = land_fraction_change(*got.units, got.largest, note); c.ok()) {
      if (!note.empty()) {
        const std::string& from = got.source.files.empty() ? e.file : got.source.files.front();
        listing_line(" *** Warning: history file " + from + ": variable \"" + shown_text(q.variable) + "\" " + note);
      }
      apply_units_change(c, got.field.data(), got.field.size(), kMissing);
      for (double& v : got.field) {
        if (v != kMissing) v = v >= 0.5 - 1e-9 ? 1.0 : 0.0;  // 50 % after the average is land
      }
      got.units = "flag";
    }
  }
  // Values in the units the file gives become values in the units the program's unit step takes.
  if (const auto expected = expected_input_units(curf, e.description.model_kind); expected && got.units) {
    const UnitsChange c = units_change(*got.units, *expected);
    if (!c.ok()) {
      throw Fatal({"", "*** Error: history file " + e.file + ": variable \"" + shown_text(q.variable) + "\": " + c.fault});
    }
    apply_units_change(c, got.field.data(), got.field.size(), kMissing);
    got.units = *expected;
  }
  double* field = value.field.data();
  std::copy_n(got.field.begin(), kStdPoints, field);
  Units30 units(got.units ? *got.units : std::string(" "));
  for (char& c : units.span()) {
    if (c == '\0') c = ' ';
  }
  // The program's own unit step works on the points that hold a value.
  const MissingTest missing;
  std::copy_n(field, kStdPoints, ctx.WORK.data());
  convert_units(curf, e.description.model_kind, field, kStdPoints, units);
  for (int k = 0; k < kStdPoints; ++k) {
    if (missing(ctx.WORK[static_cast<std::size_t>(k)])) field[k] = kMissing;
  }
  normalise_units(units);
  value.units = units;

  // What the read says of its source, for titles and labels: the levels and
  // samples of the variable read.
  const SourceDescription& d = got.source;
  value.source.level_values = d.level_values;
  value.source.sample_begin = d.sample_begin;
  value.source.sample_end = d.sample_end;
  value.source.calendar_periods = d.calendar_periods;
  for (const std::string& f : d.files) value.source.read_from(f);
  return value;
}

}  // namespace vantor
