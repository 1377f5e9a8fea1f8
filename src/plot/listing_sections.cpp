// The summary listing out_gcm, cut into one entry per page.
#include "plot/listing_sections.h"

#include <cctype>
#include <string_view>

namespace vantor::plot {

namespace {

// Strips leading and trailing whitespace, casting each char to unsigned char before std::isspace;
// an all-space input gives an empty string.
std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// A rule is at least 40 characters of nothing but dashes; a shorter line of dashes is ordinary
// text.
bool is_rule(std::string_view s) { return s.size() >= 40 && s.find_first_not_of('-') == std::string_view::npos; }

// An empty line counts as blank too.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

ListingHeading heading_of(std::string_view line) {
  // "field: " + 8 characters + "   title: " + 16 characters + the file separator.
  ListingHeading h;
  // The fixed layout is recognised only by the text in columns 15 to 24; the file part is whatever
  // follows "file: " in the rest, or the whole rest when that marker is absent.
  if (line.size() >= 41 && line.substr(15, 10) == "   title: ") {
    h.field = trim(line.substr(7, 8));
    h.title = trim(line.substr(25, 16));
    std::string_view rest = line.substr(41);
    const std::size_t f = rest.find("file: ");
    h.file = trim(f == std::string_view::npos ? rest : rest.substr(f + 6));
  } else {
    // rfind at position 0 is a starts-with test, so the "field:" prefix is dropped only when the
    // line begins with it.
    h.field = trim(line.substr(line.rfind("field:", 0) == 0 ? 6 : 0));
  }
  return h;
}

// A page's lines start with blanks; a basin table's title and rows do not.
bool page_line(std::string_view s) { return s.size() > 2 && s[0] == ' ' && s[1] == ' '; }

}  // namespace

ListingRow listing_row(const std::string& line) {
  ListingRow row;
  std::string_view s(line);
  std::string_view body;
  if (s.size() >= 15 && s.substr(0, 15).find_first_not_of(' ') == std::string_view::npos) {
    body = s.substr(15);  // the statistics line: no period
  } else {
    const std::size_t n = s.size() < 12 ? s.size() : 12;
    // The period is columns 2 to 11, clamped for short lines, so "  mon: JAN     globe=..." gives
    // "mon: JAN".
    row.period = trim(s.substr(2 < n ? 2 : n, n > 2 ? n - 2 : 0));
    body = s.size() > 15 ? s.substr(15) : std::string_view();
  }
  // "name= value" pairs; "range=" takes two values. Anything else is text.
  std::vector<std::pair<std::string, std::string>> values;
  std::size_t i = 0;
  // Any malformed pair (no '=', an empty name or one with a space, or a missing value) clears ok,
  // and the whole body is then kept as text instead.
  bool ok = true;
  while (ok) {
    while (i < body.size() && body[i] == ' ') ++i;
    if (i >= body.size()) break;
    const std::size_t eq = body.find('=', i);
    if (eq == std::string_view::npos) { ok = false; break; }
    const std::string name = std::string(body.substr(i, eq - i));
    if (name.empty() || name.find(' ') != std::string::npos) { ok = false; break; }
    i = eq + 1;
    const int count = name == "range" ? 2 : 1;
    std::string value;
    for (int k = 0; k < count; ++k) {
      while (i < body.size() && body[i] == ' ') ++i;
      const std::size_t a = i;
      while (i < body.size() && body[i] != ' ') ++i;
      if (a == i) { ok = false; break; }
      // A value run into the next name ("-799.525  491.337" is two values; "1014.097ocn=" never occurs).
      if (!value.empty()) value += ' ';
      value += std::string(body.substr(a, i - a));
    }
    if (ok) values.emplace_back(name, value);
  }
  // An empty body also ends up as empty text with no values.
  if (ok && !values.empty()) row.values = std::move(values);
  else row.text = trim(body);
  return row;
}

std::vector<ListingEntry> read_listing_entries(std::istream& in) {
  std::vector<ListingEntry> entries;
  std::vector<ListingHeading> heading;
  std::string line;
  bool after_rule = false;  // reading the heading lines that follow a rule
  // open points into entries and is set only just after a push_back; it is always null before the
  // next push_back, so it never outlives a reallocation.
  ListingEntry* open = nullptr;
  bool in_table = false;  // inside text that belongs to no page, until a blank line
  while (std::getline(in, line)) {
    // Drops a carriage return left by CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (is_rule(line)) {
      heading.clear();
      after_rule = true;
      open = nullptr;
      in_table = false;
      continue;
    }
    if (blank(line)) {
      // Blank lines between a rule and its first field line keep heading collection going.
      if (!heading.empty()) after_rule = false;
      open = nullptr;
      in_table = false;
      continue;
    }
    if (after_rule && line.rfind("field:", 0) == 0) {
      heading.push_back(heading_of(line));
      continue;
    }
    after_rule = false;
    // Once skipping starts, even indented lines are passed over until a blank line or a rule.
    if (in_table || !page_line(line) || heading.empty()) {
      open = nullptr;  // a table of its own, or text before any heading
      in_table = true;
      continue;
    }
    if (!open) {
      // Each run of page lines opens a new entry with its own copy of the heading, so runs
      // separated by blank lines under one heading each repeat it.
      entries.push_back({heading, {}});
      open = &entries.back();
    }
    open->rows.push_back(listing_row(line));
  }
  return entries;
}

std::vector<int> listing_entries_per_page(const std::vector<int>& blocks, const std::vector<int>& declared_panels) {
  std::vector<int> out;
  for (std::size_t p = 0; p < blocks.size(); ++p)
    out.push_back(p < declared_panels.size() && declared_panels[p] == 1 ? blocks[p] : 1);
  return out;
}

std::optional<std::vector<ListingEntry>> entries_by_page(const std::vector<ListingEntry>& entries,
                                                         const std::vector<int>& per_page) {
  std::size_t total = 0;
  for (const int n : per_page) total += n > 0 ? static_cast<std::size_t>(n) : 0;
  // Matching the total keeps k within entries below; non-positive counts add nothing to it.
  if (total != entries.size()) return std::nullopt;
  std::vector<ListingEntry> pages;
  std::size_t k = 0;
  for (const int n : per_page) {
    ListingEntry page;
    // A count of zero or less still yields a page, one with no heading or rows.
    for (int i = 0; i < n; ++i, ++k) {
      page.heading.insert(page.heading.end(), entries[k].heading.begin(), entries[k].heading.end());
      page.rows.insert(page.rows.end(), entries[k].rows.begin(), entries[k].rows.end());
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace vantor::plot
