// The summary listing out_gcm, cut into one entry per page: the heading lines
// in force for the page and the page's own area-mean lines.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantor::plot {

// One "field: ... title: ... file: ..." line, cut at its fixed columns; a line
// of another shape keeps its whole text in `field`.
struct ListingHeading {
  std::string field;
  std::string title;
  std::string file;
};

// One line of a page's entry: "  mon: JAN     globe=  12.322 ocn= ... range= lo hi"
// gives its period and the named values; the statistics line ("dmean= rmsdf=
// corr=") has no period; a line of other words (a difference's "minus: ...",
// a run's description) keeps them in `text` with no values.
struct ListingRow {
  std::string period;
  std::vector<std::pair<std::string, std::string>> values;  // name, value as written
  std::string text;
};

struct ListingEntry {
  std::vector<ListingHeading> heading;  // the heading in force (shared by pages of one quantity)
  std::vector<ListingRow> rows;
};

// Every page's entry, in the order the pages were written. A heading is
// repeated for each page under it; text that belongs to no page (a basin
// table) is passed over.
std::vector<ListingEntry> read_listing_entries(std::istream& in);

// The listing writes one entry for each block of a one-panel page (a vector
// panel's two components give two) and one for a page of several panels.
// How many entries each page has, from the pages a run drew.
std::vector<int> listing_entries_per_page(const std::vector<int>& blocks, const std::vector<int>& declared_panels);

// The entries joined page by page (headings and rows of a page's entries one
// after the other). Nothing when the counts do not add up to the entries read.
std::optional<std::vector<ListingEntry>> entries_by_page(const std::vector<ListingEntry>& entries,
                                                         const std::vector<int>& per_page);

// The row of one listing line (exposed for tests).
ListingRow listing_row(const std::string& line);

}  // namespace vantor::plot
