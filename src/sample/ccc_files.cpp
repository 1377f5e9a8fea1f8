// Writer of the other model's monthly files: 70-column record headers, six %12.5E values a line.
#include "sample/ccc_files.h"

#include <cstdio>

#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor::sample {

namespace {

// One column more than a 96-point row: i % nlon wraps index 96 back to column 0.
constexpr int kNx = 97;
constexpr int kPerLine = 6;
constexpr double kGrav = 9.80616;

// Header: column 1 blank, word 1 (4), word 2 (10), a blank, word 3 (4), words 4 to 8 (10 each).
void append_header(std::string& out, int month, const std::string& code, int level, int ny) {
  out += " GRID";
  append_int(out, month, 10);
  out += ' ';
  std::string w3 = "  " + code;
  // ASCII upper-casing: "gt" becomes the four characters "  GT".
  for (char& c : w3) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  out += w3;
  append_int(out, level, 10);
  append_int(out, kNx, 10);
  append_int(out, ny, 10);
  append_int(out, 0, 10);
  append_int(out, 1, 10);
  out += '\n';
}

using Value = double (*)(const SampleGrid&, const MonthState&, std::size_t);

void write_file(const std::string& path, const std::string& code, const SampleGrid& g, const RunMonths& months, Value f) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw Fatal(" *** Error: cannot create " + path);
  std::string buf;
  for (int m = 1; m <= 12; ++m) {
    buf.clear();
    append_header(buf, m, code, 1, g.nlat);
    int k = 0;
    for (int j = 0; j < g.nlat; ++j) {
      for (int i = 0; i < kNx; ++i) {
        // Record m uses months[m - 1].
        append_ccc_value(buf, f(g, months[static_cast<std::size_t>(m - 1)], g.index(i % g.nlon, j)));
        if (++k % kPerLine == 0) buf += '\n';
      }
    }
    // Ends a last line that holds fewer than six values. 97·48 = 4656 is a multiple of six, so for
    // 48 rows no extra newline is written.
    if (k % kPerLine != 0) buf += '\n';
    std::fwrite(buf.data(), 1, buf.size(), out);
  }
  if (std::fclose(out) != 0) throw Fatal(" *** Error: cannot write " + path);
}

}  // namespace

// Lacking "0." in the text, the value is written as twelve asterisks.
void append_ccc_value(std::string& out, double v) {
  // The zero-led form with six digits, 0.dddddd followed by the exponent,
  // holds the same digits as the form with one digit before the point.
  const std::string z = fmt_exp0(v, 13, 6);
  const std::size_t point = z.find("0.");
  if (point == std::string::npos) {
    out.append(12, '*');
    return;
  }
  // A minus sign directly before the "0." marks a negative value.
  const bool negative = point > 0 && z[point - 1] == '-';
  const std::string digits = z.substr(point + 2, 6);
  std::size_t e = point + 8;
  // The exponent follows the six digits, with or without a leading 'E'.
  if (e < z.size() && z[e] == 'E') ++e;
  int exponent = std::stoi(z.substr(e));
  // Moving the point one place right lowers the exponent by one: 0.123456E+03 becomes 1.23456E+02.
  // Zero keeps its exponent.
  if (digits != "000000") exponent -= 1;
  std::string s = negative ? "-" : "";
  s += digits[0];
  s += '.';
  s += digits.substr(1);
  s += exponent < 0 ? "E-" : "E+";
  const int a = exponent < 0 ? -exponent : exponent;
  // The exponent always has at least two digits; the result is right-aligned in 12 columns.
  if (a < 10) s += '0';
  s += std::to_string(a);
  if (s.size() < 12) out.append(12 - s.size(), ' ');
  out += s;
}

void write_ccc_run(const std::string& base, const SampleGrid& g, const RunClimate& climate) {
  RunMonths months;
  // All twelve months are computed once and shared by all five files.
  compute_run(g, climate, months);
  write_file(base + "_gt.mon", "gt", g, months, [](const SampleGrid&, const MonthState& m, std::size_t p) { return m.ts[p]; });
  write_file(base + "_pr.mon", "pr", g, months, [](const SampleGrid&, const MonthState& m, std::size_t p) { return m.precip[p]; });
  write_file(base + "_ps.mon", "ps", g, months, [](const SampleGrid&, const MonthState& m, std::size_t p) { return 0.01 * m.ps[p]; });
  write_file(base + "_gc.mon", "gc", g, months, [](const SampleGrid& gr, const MonthState& m, std::size_t p) {
    // Land is -1 whatever its ice. At ocean points, an ice fraction of 0.5 or more counts as sea
    // ice.
    if (gr.code[p] != 0) return -1.0;
    return m.icef[p] >= 0.5 ? 1.0 : 0.0;
  });
  // Surface geopotential is height times gravity.
  write_file(base + "_to.mon", "to", g, months, [](const SampleGrid& gr, const MonthState&, std::size_t p) { return gr.topo[p] * kGrav; });
}

}  // namespace vantor::sample
