// The contour commands of a panel that the renderer honours (only the contour interval cint=).
#include "plot/contour_commands.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace vantor::plot {

namespace {

// A match counts only at the start of a word, so xcint= or my_cint= is not read as cint=.
bool starts_word(std::string_view line, std::size_t p) {
  if (p == 0) return true;
  const unsigned char c = static_cast<unsigned char>(line[p - 1]);
  return !std::isalnum(c) && c != '_';
}

void scan(std::string_view line, ContourCommands& out, std::string& warning) {
  for (std::size_t p = 0; p + 5 <= line.size(); ++p) {
    if (!starts_word(line, p)) continue;
    bool match = true;
    for (std::size_t k = 0; k < 5 && match; ++k)
      match = std::tolower(static_cast<unsigned char>(line[p + k])) == "cint="[k];
    if (!match) continue;
    std::size_t a = p + 5;
    while (a < line.size() && line[a] == ' ') ++a;
    std::size_t e = a;
    while (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != ';') ++e;
    const std::string_view text = line.substr(a, e - a);
    // Accept a leading "+" and a Fortran "D" exponent.
    char buf[64];
    std::size_t n = 0;
    for (char c : text) {
      // Longer texts are cut at 63 characters, which leaves room in the buffer.
      if (n + 1 >= sizeof buf) break;
      if (n == 0 && c == '+') continue;
      // Fortran's D exponent becomes e, so 1.5D2 reads as 150.
      buf[n++] = (c == 'D' || c == 'd') ? 'e' : c;
    }
    double v = 0.0;
    const auto r = std::from_chars(buf, buf + n, v);
    // The whole text must parse as a finite positive number; cint=0, cint=abc or cint=2x keep the
    // earlier cint and set the warning.
    if (n > 0 && r.ec == std::errc() && r.ptr == buf + n && std::isfinite(v) && v > 0.0) {
      out.cint = v;
    } else {
      warning = "cint=" + std::string(text) + " is not a positive number; it is ignored";
    }
    // Scanning resumes after the value, since the loop's ++p lands on e.
    p = e > p ? e - 1 : p;
  }
}

}  // namespace

void read_contour_commands(std::string_view line1, std::string_view line2, std::string_view line3,
                           ContourCommands& out, std::string& warning) {
  // Resetting first keeps an earlier panel's cint from carrying over; across the three lines, the
  // last valid cint wins.
  out = ContourCommands{};
  warning.clear();
  scan(line1, out, warning);
  scan(line2, out, warning);
  scan(line3, out, warning);
}

}  // namespace vantor::plot
