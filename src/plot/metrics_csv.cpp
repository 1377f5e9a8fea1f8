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

const std::vector<std::string>& metrics_columns() {
  static const std::vector<std::string> names = {
      "page", "panel", "field", "period", "level", "units", "run", "reference",
      "reference_field", "reference_period", "reference_level", "reference_units", "run_variable", "reference_variable",
      "points", "run_globe", "reference_globe", "run_ocean", "reference_ocean", "run_land", "reference_land",
      "ocean_points", "land_points", "bias", "dmean", "rmsd", "crmsd", "corr", "run_std", "reference_std",
      "std_ratio"};
  return names;
}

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
  if (!std::isfinite(v)) return {};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string metrics_csv(const std::vector<MetricsRow>& rows) {
  std::string out;
  const auto& names = metrics_columns();
  for (std::size_t k = 0; k < names.size(); ++k) out += (k ? "," : "") + names[k];
  out += '\n';
  for (const MetricsRow& r : rows) {
    const ComparisonMetrics& m = r.m;
    const std::vector<std::string> cells = {
        std::to_string(r.page), std::to_string(r.panel), csv_field(r.field), csv_field(r.period),
        csv_field(r.level), csv_field(r.units), csv_field(r.run), csv_field(r.reference),
        csv_field(r.reference_field), csv_field(r.reference_period), csv_field(r.reference_level), csv_field(r.reference_units),
        csv_field(r.run_variable), csv_field(r.reference_variable), std::to_string(m.points),
        csv_number(m.run_globe), csv_number(m.reference_globe), csv_number(m.run_ocean),
        csv_number(m.reference_ocean), csv_number(m.run_land), csv_number(m.reference_land),
        std::to_string(m.ocean_points), std::to_string(m.land_points), csv_number(m.bias), csv_number(-m.bias),
        csv_number(m.rmsd), csv_number(m.crmsd), csv_number(m.corr), csv_number(m.run_std),
        csv_number(m.reference_std), csv_number(m.std_ratio)};
    for (std::size_t k = 0; k < cells.size(); ++k) out += (k ? "," : "") + cells[k];
    out += '\n';
  }
  return out;
}

void write_metrics_file(const std::string& path, const std::vector<MetricsRow>& rows) {
  const std::string text = metrics_csv(rows);
  PendingFile file(path);
  {
    std::ofstream out(file.temp_path(), std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) throw Fatal(" *** Error: cannot write " + file.final_path() + ": " + std::strerror(errno));
  }
  file.commit();
}

}  // namespace vantor::plot
