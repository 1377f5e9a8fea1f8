// The parts of a panel title as vantor writes it.
#include "plot/panel_title_parts.h"

namespace vantor::plot {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string without_blanks(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

PanelTitleParts panel_title_parts(std::string_view title) {
  PanelTitleParts p;
  constexpr std::string_view kField = ".   field: ";
  const std::size_t f = title.find(kField);
  if (f == std::string_view::npos) {
    p.run = trim(title);
    return p;
  }
  p.run = trim(title.substr(0, f));
  std::string_view rest = title.substr(f + kField.size());
  // The expression ends at the first run of three blanks.
  const std::size_t e = rest.find("   ");
  p.field = trim(rest.substr(0, e));
  if (e == std::string_view::npos) return p;
  rest = trim(rest.substr(e));
  // The period up to the level word ("lev:" or "sig:").
  std::size_t l = std::string_view::npos;
  for (const std::string_view word : {"   lev:", "   sig:"}) l = std::min(l, rest.find(word));
  p.period = trim(rest.substr(0, l));
  if (l == std::string_view::npos) return p;
  rest = trim(rest.substr(l));
  const bool sig = rest.substr(0, 4) == "sig:";
  rest.remove_prefix(4);
  const std::size_t close = rest.find(')');
  p.level =
      (sig ? "sig: " : "") + without_blanks(rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1));
  return p;
}

}  // namespace vantor::plot
