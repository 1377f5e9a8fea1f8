// A report to browse: DIR/index.html.
#include "plot/html_report.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "plot/comparison_summary.h"
#include "plot/overview_files.h"
#include "plot/overview_html.h"
#include "plot/page_names.h"
#include "plot/pending_file.h"
#include "text/fatal.h"

namespace vantor::plot {

namespace fs = std::filesystem;

namespace {

// The stylesheet embedded in the head of index.html; the rules for section, p.note, ul.links,
// nav.pages and code match the markup written by report_html below.
constexpr const char* kStyle = R"(body{font-family:sans-serif;margin:1.5em;color:#222;background:#fafafa}
h1{font-size:1.4em}h2{font-size:1.15em;margin:0 0 .5em}
nav a{margin-right:.6em}
section{background:#fff;border:1px solid #ccc;border-radius:4px;padding:1em;margin:1.5em 0}
img{max-width:100%;height:auto;border:1px solid #ddd}
table{border-collapse:collapse;margin:.6em 0;font-size:.9em}
th,td{border:1px solid #ccc;padding:.2em .5em;text-align:left}
td.num{text-align:right;font-family:monospace}
th{background:#eee}
p.note{color:#8a4b00}
code{background:#f0f0f0;padding:0 .2em}
ul.links{padding:0;margin:.5em 0}
ul.links li{display:inline;margin-right:1em}
h3{font-size:1.05em;margin:1.2em 0 .4em}
div.portrait{position:relative;display:inline-block;max-width:100%;line-height:0}
div.portrait img{width:100%;height:auto;border:1px solid #ddd}
div.portrait a{position:absolute;display:block}
div.portrait a:hover{outline:2px solid #222}
div.taylor{display:flex;flex-wrap:wrap;gap:1em}
div.taylor figure{margin:0;max-width:min(100%,620px)}
table.sortable th{cursor:pointer;user-select:none}
table.sortable th[aria-sort=ascending]::after{content:" \25B2"}
table.sortable th[aria-sort=descending]::after{content:" \25BC"}
table.metrics td{white-space:nowrap}
div.scroll{overflow-x:auto}
nav.pages ol{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.6em}
nav.pages li{width:13em;background:#fff;border:1px solid #ccc;border-radius:4px;padding:.3em;font-size:.85em}
nav.pages li a{text-decoration:none;color:#124}
nav.pages img{display:block;width:100%;height:auto;margin-bottom:.2em;border:1px solid #ddd}
)";

std::string esc(const std::string& s) { return html_escape(s); }

// The names of the values in a page's rows, in order of first appearance.
std::vector<std::string> value_names(const ListingEntry& e) {
  // The set filters out repeats while the vector keeps first-seen order: rows holding {A,B} and
  // {B,C} give A, B, C.
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& r : e.rows)
    for (const auto& [name, v] : r.values)
      if (seen.insert(name).second) names.push_back(name);
  return names;
}

void listing_table(std::string& out, const ListingEntry& e) {
  const std::vector<std::string> names = value_names(e);
  out += "<table class=\"listing\">\n<tr><th>field</th><th>title</th><th>file</th><th>period</th>";
  for (const auto& n : names) out += "<th>" + esc(n) + "</th>";
  out += "</tr>\n";
  // The k-th heading line belongs to the k-th row with a period; a heading
  // of another count (one carried over from an earlier page of the same
  // quantity) is shown on rows of its own above.
  std::size_t periods = 0;
  // Only rows that have a period take a heading line.
  for (const auto& r : e.rows) periods += r.period.empty() ? 0 : 1;
  // With 3 period rows and 3 headings, each heading fills the first three cells of its row; with 2
  // headings for 3 rows, the headings get rows of their own and every data row leaves those cells
  // blank.
  const bool paired = periods == e.heading.size();
  // Filler for a heading-only row: an empty period cell, then one cell spanning all value columns,
  // with a span of at least 1 when there are no value names.
  const std::string no_values =
      "<td></td><td colspan=\"" + std::to_string(names.empty() ? 1 : names.size()) + "\"></td>";
  if (!paired)
    for (const ListingHeading& h : e.heading)
      out += "<tr><td>" + esc(h.field) + "</td><td>" + esc(h.title) + "</td><td>" + esc(h.file) + "</td>" +
             no_values + "</tr>\n";
  std::size_t k = 0;
  for (const auto& r : e.rows) {
    out += "<tr>";
    if (paired && !r.period.empty()) {
      const ListingHeading& h = e.heading[k++];
      out += "<td>" + esc(h.field) + "</td><td>" + esc(h.title) + "</td><td>" + esc(h.file) + "</td>";
    } else {
      out += "<td></td><td></td><td></td>";
    }
    out += "<td>" + esc(r.period) + "</td>";
    // A row that carries text, or has no values, puts its text in a single cell spanning the value
    // columns.
    if (!r.text.empty() || r.values.empty()) {
      out += "<td colspan=\"" + std::to_string(names.empty() ? 1 : names.size()) + "\">" + esc(r.text) + "</td>";
    } else {
      // Each column searches the row's values by name; a name missing from the row gives an empty
      // cell, and when a name appears twice the later value is shown.
      for (const auto& n : names) {
        std::string v;
        for (const auto& [name, value] : r.values)
          if (name == n) v = value;
        out += "<td class=\"num\">" + esc(v) + "</td>";
      }
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

// The path of `target` relative to `dir`, both existing or not.
std::string relative_href(const fs::path& target, const fs::path& dir) {
  // Errors are ignored: weakly_canonical resolves the part of the path that exists and normalises
  // the rest, so a report directory that does not exist yet still works.
  std::error_code ec;
  const fs::path t = fs::weakly_canonical(fs::absolute(target), ec);
  const fs::path d = fs::weakly_canonical(fs::absolute(dir), ec);
  fs::path rel = t.lexically_relative(d);
  // An empty relative path, e.g. for targets on different roots, falls back to the absolute target
  // path.
  if (rel.empty()) rel = t;
  return href_of_path(rel.generic_string());
}

// Any filesystem error counts as "not a regular file", so a missing or inaccessible path leads to
// a note instead of an exception.
bool readable_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::string html_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Every byte other than ASCII letters, digits and - _ . ~ / becomes %XX in upper-case hex; for
// example a space becomes %20, and each UTF-8 byte is encoded separately. The slash is kept so
// that path segments stay intact.
std::string href_of_path(const std::string& relative_path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : relative_path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string report_href(const std::string& target, const std::string& dir) { return relative_href(target, dir); }

std::string report_html(const ReportContent& c) {
  std::string out;
  // Size guess: a fixed head plus about 2 KB per page, which avoids repeated reallocation for long
  // reports.
  out.reserve(4096 + 2048 * static_cast<std::size_t>(c.pages));
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += esc(c.plot_file) + " - " + std::to_string(c.pages) + (c.pages == 1 ? " page" : " pages");
  out += "</title>\n<style>\n";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>Pages of " + esc(c.plot_file) + "</h1>\n<ul class=\"links\">\n";
  if (!c.pdf.empty()) out += "<li><a href=\"" + esc(c.pdf) + "\">all pages (PDF)</a></li>\n";
  if (!c.listing_href.empty())
    out += "<li><a href=\"" + esc(c.listing_href) + "\">summary listing " + esc(c.listing_name) + "</a></li>\n";
  if (!c.netcdf_href.empty())
    out += "<li><a href=\"" + esc(c.netcdf_href) + "\">netCDF file " + esc(c.netcdf_name) + "</a></li>\n";
  out += "</ul>\n";
  if (c.pages == 0) out += "<p class=\"note\">The plot file holds no panels; no page was drawn.</p>\n";
  // The count mismatch is only reported when a listing was read; a missing listing is noted in
  // each section instead.
  if (c.listing_missing.empty() && static_cast<int>(c.listing.size()) != c.pages)
    out += "<p class=\"note\">" + esc(c.listing_name) + " holds " + std::to_string(c.listing.size()) +
           " page entries for " + std::to_string(c.pages) + " pages; they are shown in order.</p>\n";
  out += c.overview;
  // The page index: each page by what it shows, with a small picture.
  if (c.pages > 1 || !c.overview.empty()) {
    out += "<nav class=\"pages\" id=\"pages\">\n<h2>Pages</h2>\n<ol>\n";
    for (int p = 1; p <= c.pages; ++p) {
      const std::string n = std::to_string(p);
      const auto k = static_cast<std::size_t>(p - 1);
      // The thumbnail and name lists may be shorter than the page count; a missing entry gives a
      // link without a picture or name.
      const std::string thumb = k < c.thumbnails.size() ? c.thumbnails[k] : std::string();
      const std::string name = k < c.page_names.size() ? c.page_names[k] : std::string();
      out += "<li><a href=\"#page-" + n + "\">";
      if (!thumb.empty()) out += "<img src=\"" + esc(thumb) + "\" alt=\"\" loading=\"lazy\">";
      out += "<b>Page " + n + "</b>" + (name.empty() ? "" : ": " + esc(name)) + "</a></li>\n";
    }
    out += "</ol>\n</nav>\n";
  }
  for (int p = 1; p <= c.pages; ++p) {
    const std::string n = std::to_string(p);
    const std::string name = p - 1 < static_cast<int>(c.page_names.size()) ? c.page_names[p - 1] : std::string();
    out += "<section class=\"page\" id=\"page-" + n + "\">\n<h2>Page " + n + (name.empty() ? "" : ": " + esc(name)) +
           "</h2>\n";
    const std::string image = p - 1 < static_cast<int>(c.images.size()) ? c.images[p - 1] : std::string();
    if (!image.empty())
      out += "<a href=\"" + esc(image) + "\"><img src=\"" + esc(image) + "\" alt=\"page " + n + " of " +
             esc(c.plot_file) + "\"></a>\n";
    else
      out += "<p class=\"note\">No image of this page was drawn (PDF only).</p>\n";
    out += "<ul class=\"links\">\n";
    // The #page=N fragment asks the PDF viewer to open at that page.
    if (!c.pdf.empty()) out += "<li><a href=\"" + esc(c.pdf) + "#page=" + n + "\">page " + n + " in the PDF</a></li>\n";
    if (!image.empty()) out += "<li><a href=\"" + esc(image) + "\">image file</a></li>\n";
    out += "</ul>\n";

    // The summary listing's lines of this page.
    if (!c.listing_missing.empty()) {
      // The same reason is repeated in every page's section.
      out += "<p class=\"note\">" + esc(c.listing_missing) + "</p>\n";
    } else if (p - 1 < static_cast<int>(c.listing.size())) {
      listing_table(out, c.listing[static_cast<std::size_t>(p - 1)]);
    } else {
      out += "<p class=\"note\">" + esc(c.listing_name) + " has no entry for this page.</p>\n";
    }

    // The page's variables in the netCDF twin.
    if (!c.netcdf.readable) {
      // `why` already carries the "not found" or "cannot be read" wording set in
      // write_html_report.
      out += "<p class=\"note\">" + esc(c.netcdf_name) + ": " + esc(c.netcdf.why) + "</p>\n";
    } else if (const auto it = c.netcdf.by_page.find(p); it != c.netcdf.by_page.end()) {
      out += "<p>Variables in <a href=\"" + esc(c.netcdf_href) + "\">" + esc(c.netcdf_name) + "</a>: ";
      // Joins the variable names with commas, each shown as code.
      for (std::size_t k = 0; k < it->second.size(); ++k)
        out += (k ? ", " : "") + std::string("<code>") + esc(it->second[k]) + "</code>";
      out += "</p>\n";
    } else {
      out += "<p class=\"note\">" + esc(c.netcdf_name) + " holds no variable of this page.</p>\n";
    }
    out += "</section>\n";
  }
  // The listing tables written here carry no sortable class, so the table script is added only
  // together with an overview.
  if (!c.overview.empty()) out += "<script>\n" + std::string(sortable_table_script()) + "</script>\n";
  out += "</body>\n</html>\n";
  return out;
}

void write_html_report(const PlotOptions& opt, const PlotResult& result) {
  const fs::path dir(opt.html);
  std::error_code ec;
  // Errors go into ec; the is_directory check also catches a path that exists but is not a
  // directory.
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    throw Fatal(" *** Error: cannot create the directory " + opt.html + (ec ? ": " + ec.message() : ""));

  ReportContent c;
  const fs::path input(opt.input);
  c.plot_file = input.filename().string();
  c.pages = result.pages;
  // result.files: the page images in order (none for --format pdf), then the PDF.
  if (!result.files.empty()) {
    // The last file is taken as the PDF, and the files before it as page images in page order.
    c.pdf = relative_href(result.files.back(), dir);
    // With --format pdf, result.files holds only the PDF, so no image hrefs are added.
    if (opt.format != ImageFormat::kPdf)
      for (std::size_t k = 0; k + 1 < result.files.size(); ++k) c.images.push_back(relative_href(result.files[k], dir));
  }

  // For a bare file name the parent path is empty, so out_gcm and the twin are looked for relative
  // to the current directory.
  const fs::path beside = input.parent_path();
  const fs::path listing = beside / "out_gcm";
  c.listing_name = "out_gcm";
  if (!readable_file(listing)) {
    c.listing_missing = "No summary listing: " + listing.string() + " was not found.";
  } else {
    std::ifstream in(listing);
    if (!in) {
      c.listing_missing = "No summary listing: " + listing.string() + " cannot be read.";
    } else {
      // The entries are grouped per page using the drawn and declared panel counts; when that
      // grouping gives no result, the raw entries are used in order, and the count note above may
      // then appear.
      const std::vector<ListingEntry> entries = read_listing_entries(in);
      const auto by_page = entries_by_page(
          entries, listing_entries_per_page(result.panels_per_page, result.declared_panels_per_page));
      c.listing = by_page ? *by_page : entries;
      c.listing_href = relative_href(listing, dir);
    }
  }

  // The twin is named after the plot file with ".nc" appended, e.g. "data_gcm" becomes
  // "data_gcm.nc".
  const fs::path twin = beside / (c.plot_file + ".nc");
  c.netcdf_name = twin.filename().string();
  if (!readable_file(twin)) {
    c.netcdf.why = "not found beside the plot file (" + twin.string() + ")";
  } else {
    c.netcdf = read_netcdf_page_variables(twin.string());
    // An href is given only to a readable twin; otherwise the reader's explanation is prefixed for
    // the note.
    if (c.netcdf.readable) c.netcdf_href = relative_href(twin, dir);
    else c.netcdf.why = "cannot be read: " + c.netcdf.why;
  }

  // The overview and the page index.
  const ComparisonSummary summary = load_comparison_summary(opt);
  // The overview files are written into DIR before the page, and the HTML that presents them is
  // returned.
  c.overview = overview_html(write_overview_files(opt, summary));
  c.thumbnails = write_page_thumbnails(opt, result);
  // Page names are derived from the page count, the summary's twin and the per-page listing
  // assigned above, so they follow the same page order.
  for (const PageName& n : page_names(c.pages, summary.twin, c.listing)) c.page_names.push_back(n.text());

  const std::string text = report_html(c);
  // The text goes to index.html through PendingFile and is committed only after the whole text has
  // been written.
  PendingFile file((dir / "index.html").string());
  file.write(text);
  file.commit();
}

}  // namespace vantor::plot
