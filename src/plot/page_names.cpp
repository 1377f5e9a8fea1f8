// What each page shows, for the report's page index.
#include "plot/page_names.h"

#include <algorithm>

namespace vantor::plot {

namespace {

// Only spaces are trimmed; a string of nothing but spaces gives an empty one.
std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Empty entries and repeats are dropped, so each list keeps the first-seen order.
void add_once(std::vector<std::string>& v, const std::string& s) {
  const std::string t = trimmed(s);
  if (!t.empty() && std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

}  // namespace

// Each non-empty list is comma-joined, and the lists are joined by the dot of the header's
// example; all empty gives an empty text.
std::string PageName::text() const {
  std::string out;
  for (const std::string& part : {joined(fields), joined(periods), joined(runs)})
    if (!part.empty()) out += (out.empty() ? "" : " \xC2\xB7 ") + part;
  return out;
}

std::vector<PageName> page_names(int pages, const TwinPanels& twin, const std::vector<ListingEntry>& listing) {
  // A negative page count gives no names.
  std::vector<PageName> names(static_cast<std::size_t>(std::max(pages, 0)));
  for (int p = 1; p <= pages; ++p) {
    PageName& n = names[static_cast<std::size_t>(p - 1)];
    if (const auto it = twin.pages.find(p); it != twin.pages.end()) {
      for (const TwinField& f : it->second) {
        // A non-empty expression is shown in place of the title's field.
        add_once(n.fields, f.expression.empty() ? f.title.field : f.expression);
        add_once(n.periods, f.title.period);
        add_once(n.runs, f.title.run);
      }
    } else if (p - 1 < static_cast<int>(listing.size())) {
      const ListingEntry& e = listing[static_cast<std::size_t>(p - 1)];
      for (const ListingHeading& h : e.heading) {
        add_once(n.fields, h.field);
        add_once(n.runs, h.title);
      }
      // The listing's periods come from its rows, not its headings.
      for (const ListingRow& r : e.rows) add_once(n.periods, r.period);
    }
  }
  return names;
}

}  // namespace vantor::plot
