// The metrics file: one CSV row per compared panel.
#include "plot/metrics_csv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "plot/pending_file.h"
#include "text/fatal.h"

namespace vantor::plot {

namespace {

using Row = const MetricsRow&;

// Each column: its name and its cell of a row.
struct Column {
  const char* name;
  // Turns a row into this column's finished cell text. Text goes through csv_field and numbers
  // through csv_number, so a NaN becomes an empty cell.
  std::string (*cell)(Row);
};

// The single list that fixes the column order for the header, for every row and for
// metrics_columns. Adding an entry here adds it to all three.
const std::vector<Column>& columns() {
  static const std::vector<Column> all = {
      {"page", [](Row r) { return std::to_string(r.page); }},
      {"panel", [](Row r) { return std::to_string(r.panel); }},
      {"field", [](Row r) { return csv_field(r.field); }},
      {"period", [](Row r) { return csv_field(r.period); }},
      {"level", [](Row r) { return csv_field(r.level); }},
      {"units", [](Row r) { return csv_field(r.units); }},
      {"run", [](Row r) { return csv_field(r.run); }},
      {"reference", [](Row r) { return csv_field(r.reference); }},
      {"reference_field", [](Row r) { return csv_field(r.reference_field); }},
      {"reference_period", [](Row r) { return csv_field(r.reference_period); }},
      {"reference_level", [](Row r) { return csv_field(r.reference_level); }},
      {"reference_units", [](Row r) { return csv_field(r.reference_units); }},
      {"run_variable", [](Row r) { return csv_field(r.run_variable); }},
      {"reference_variable", [](Row r) { return csv_field(r.reference_variable); }},
      {"points", [](Row r) { return std::to_string(r.m.points); }},
      {"run_globe", [](Row r) { return csv_number(r.m.run_globe); }},
      {"reference_globe", [](Row r) { return csv_number(r.m.reference_globe); }},
      {"run_ocean", [](Row r) { return csv_number(r.m.run_ocean); }},
      {"reference_ocean", [](Row r) { return csv_number(r.m.reference_ocean); }},
      {"run_land", [](Row r) { return csv_number(r.m.run_land); }},
      {"reference_land", [](Row r) { return csv_number(r.m.reference_land); }},
      {"ocean_points", [](Row r) { return std::to_string(r.m.ocean_points); }},
      {"land_points", [](Row r) { return std::to_string(r.m.land_points); }},
      {"bias", [](Row r) { return csv_number(r.m.bias); }},
      {"dmean", [](Row r) { return csv_number(-r.m.bias); }},  // reference minus run, as out_gcm
      {"rmsd", [](Row r) { return csv_number(r.m.rmsd); }},
      {"crmsd", [](Row r) { return csv_number(r.m.crmsd); }},
      {"corr", [](Row r) { return csv_number(r.m.corr); }},
      {"run_std", [](Row r) { return csv_number(r.m.run_std); }},
      {"reference_std", [](Row r) { return csv_number(r.m.reference_std); }},
      {"std_ratio", [](Row r) { return csv_number(r.m.std_ratio); }},
  };
  return all;
}

}  // namespace

// Built once, from columns(), on the first call, so the names match the header that metrics_csv
// writes.
const std::vector<std::string>& metrics_columns() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Column& c : columns()) n.emplace_back(c.name);
    return n;
  }();
  return names;
}

// For example, a"b becomes "a""b", and " x" is quoted for its leading blank. Text with none of
// these, the empty string included, comes back as it is.
std::string csv_field(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_number(double v) {
  // NaN and infinities give an empty cell, which CSV readers such as pandas take as missing.
  if (!std::isfinite(v)) return {};
  char buf[40];
  // %.15g keeps 15 significant digits without trailing zeros: 0.25 prints as 0.25 and 1e20 as
  // 1e+20, well within 40 bytes.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string metrics_csv(const std::vector<MetricsRow>& rows) {
  std::string out;
  // A comma goes before every name but the first; out is empty only before the first one.
  for (const Column& c : columns()) out += (out.empty() ? "" : ",") + std::string(c.name);
  out += '\n';
  for (const MetricsRow& r : rows) {
    bool first = true;
    for (const Column& c : columns()) {
      if (!first) out += ',';
      first = false;
      out += c.cell(r);
    }
    out += '\n';
  }
  return out;
}

void write_metrics_file(const std::string& path, const std::vector<MetricsRow>& rows) {
  // The whole text is built before the file is opened. The single write is followed by commit as
  // the last step.
  const std::string text = metrics_csv(rows);
  PendingFile file(path);
  file.write(text);
  file.commit();  // Fatal naming the file when a write failed
}

}  // namespace vantor::plot
