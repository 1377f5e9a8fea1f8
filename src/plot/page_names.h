// What each page shows, for the report's page index: its fields, periods and
// runs, from the netCDF twin or, without it, from the summary listing.
#pragma once

#include <string>
#include <vector>

#include "plot/listing_sections.h"
#include "plot/twin_panels.h"

namespace vantor::plot {

struct PageName {
  std::vector<std::string> fields;  // each once, in panel order
  std::vector<std::string> periods;
  std::vector<std::string> runs;
  // "TS2, CRU_TOBS · mon: ANNUAL · modelA historical r1i1, 1981 to 1990"; empty when nothing is known.
  std::string text() const;
};

// One name per page 1..pages. The twin's titles when it holds the page, else
// the listing's entry of the page (`listing` entry k for page k + 1; empty
// when there is none).
std::vector<PageName> page_names(int pages, const TwinPanels& twin, const std::vector<ListingEntry>& listing);

}  // namespace vantor::plot
