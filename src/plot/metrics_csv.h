// The metrics file: one CSV row per compared panel, for pandas.read_csv,
// a spreadsheet or any CSV reader as it is.
#pragma once

#include <string>
#include <vector>

#include "plot/metrics.h"

namespace vantor::plot {

// The header line's column names, in order.
const std::vector<std::string>& metrics_columns();

// A field as CSV writes it: in double quotes (inner quotes doubled) when it
// holds a comma, a quote, a line break or blanks at either end.
std::string csv_field(const std::string& text);

// A number as the file writes it: 15 significant digits; empty for NaN.
std::string csv_number(double v);

// The whole file: the header line, then one line per row (lines end in "\n").
std::string metrics_csv(const std::vector<MetricsRow>& rows);

// Writes the file under a temporary name and renames it into place. Fatal,
// naming the file, when it cannot be written.
void write_metrics_file(const std::string& path, const std::vector<MetricsRow>& rows);

}  // namespace vantor::plot
