// A report to browse: DIR/index.html with one section per drawn page (its
// image, its summary-listing lines as a table, links to the PDF page, the
// image file and the page's variables in the netCDF twin). Plain HTML and CSS;
// every link is relative to DIR.
#pragma once

#include <string>
#include <vector>

#include "plot/listing_sections.h"
#include "plot/netcdf_page_variables.h"
#include "plot/plot_options.h"
#include "plot/plot_run.h"

namespace vantor::plot {

// Everything the page text is made of. Hrefs are relative to the report's
// directory and already percent-encoded; every other text is taken as it is
// and escaped when written.
struct ReportContent {
  std::string plot_file;            // as named on the command line
  int pages = 0;
  std::vector<std::string> images;  // href of each page's image (PNG or SVG); empty when none was drawn
  std::string pdf;                  // href of the multi-page PDF; empty when none

  std::string listing_name;            // "out_gcm"
  std::string listing_href;            // empty when the listing was not found
  std::string listing_missing;         // why there is no listing (shown in every section)
  std::vector<ListingEntry> listing;   // entry k belongs to page k+1

  std::string netcdf_name;             // "data_gcm.nc"
  std::string netcdf_href;             // empty when the file was not found
  NetcdfPageVariables netcdf;

  std::string overview;                 // the overview section's HTML; empty: none
  std::vector<std::string> page_names;  // what page k+1 shows (fields, periods, runs); may be empty
  std::vector<std::string> thumbnails;  // href of page k+1's small picture; empty when none
};

// Text with & < > " ' replaced by their character references.
std::string html_escape(const std::string& text);

// A relative path as an href: each segment percent-encoded except unreserved characters.
std::string href_of_path(const std::string& relative_path);

// The href of `target` from the directory `dir` (both existing or not).
std::string report_href(const std::string& target, const std::string& dir);

// The whole index.html.
std::string report_html(const ReportContent& content);

// Writes DIR/index.html (DIR = opt.html) for the pages a run drew, with the
// overview at its top: DIR/metrics.csv, DIR/portrait.png and one
// DIR/taylor-page-N.png per page that compares two or more runs with its
// reference (SVG with --format svg), and small pictures of the pages in
// DIR/thumbs/ for the page index. The listing out_gcm and the twin
// <plot file>.nc are looked for beside the plot file; either may be missing
// (without the twin there are no metrics, and the overview says so). Fatal,
// naming the file, when DIR or a file in it cannot be written.
void write_html_report(const PlotOptions& opt, const PlotResult& result);

}  // namespace vantor::plot
