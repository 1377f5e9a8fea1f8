// Titles set on as many lines as the layout has room for, broken at blanks, instead of shrunk or cut.
#include "plot/title_wrap.h"

namespace vantor::plot {

namespace {

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";  // U+2026

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Bytes of the UTF-8 sequence that starts at s[i] (1 for a byte that does not start one).
std::size_t char_length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
  if (i + n > s.size()) n = 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 1;
  return n;
}

// The longest head of s (whole characters, at least one) no wider than width.
std::size_t fitting_head(std::string_view s, double width, const MeasureText& measure) {
  std::size_t end = char_length(s, 0);
  for (std::size_t next = end; next < s.size();) {
    next += char_length(s, next);
    if (measure(s.substr(0, next)) > width) break;
    end = next;
  }
  return end;
}

}  // namespace

std::vector<std::string> wrap_title(std::string_view text, double width, int max_lines, const MeasureText& measure) {
  std::vector<std::string> lines;
  std::string_view rest = trim(text);
  if (max_lines < 1 || !(width > 0.0)) return lines;
  while (!rest.empty()) {
    const bool last = static_cast<int>(lines.size()) + 1 == max_lines;
    if (measure(rest) <= width) {
      lines.emplace_back(rest);
      break;
    }
    if (last) {
      // No line is left for the rest: as much as fits before the ellipsis,
      // ended at the last blank when there is one.
      std::string_view head = rest.substr(0, fitting_head(rest, width - measure(kEllipsis), measure));
      const std::size_t b = head.find_last_of(" \t");
      if (b != std::string_view::npos) head = head.substr(0, b);
      lines.push_back(std::string(trim(head)) + std::string(kEllipsis));
      break;
    }
    // The last blank before the text grows too wide.
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (!blank(rest[i]) || blank(rest[i - 1])) continue;
      if (measure(rest.substr(0, i)) > width) break;
      cut = i;
    }
    if (cut == std::string_view::npos) cut = fitting_head(rest, width, measure);  // one word wider than the line
    lines.emplace_back(trim(rest.substr(0, cut)));
    rest = trim(rest.substr(cut));
  }
  return lines;
}

}  // namespace vantor::plot
