// The report writer: escaping, one section per page, links that resolve from its directory.
#include "plot/html_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <netcdf.h>

#include "plot_fixture.h"
#include "report_links.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor::plot {
namespace {

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two pages of one quantity under one heading, a page of two panels with its
// statistics line, a basin table that belongs to no page.
const char* kListing =
    "\n"
    "--------------------------------------------------------------------------------\n"
    "\n"
    "field: TS         title: CTL <a&b>       file: runs/Runpres/PRES012          \n"
    "\n"
    "  mon: JAN     globe=  12.322 ocn=  17.008 land=   1.229 range= -63.290   31.327\n"
    "\n"
    "  mon: JUL     globe=  14.888 ocn=  15.682 land=  13.010 range= -74.218   32.328\n"
    "\n"
    "--------------------------------------------------------------------------------\n"
    "\n"
    "field: PRECIP     title: RUN1 \"q\"          file: runs/A                        \n"
    "field: PRECIP     title: RUN2 'p'          file: runs/B                        \n"
    "\n"
    "  mon: ANNUA   globe=   2.526 sh=   2.805 nh=   1.867 range=   0.069   12.586\n"
    "  mon: ANNUA   minus: RUN1 <ctl>   field: PRECIP   mon: ANNUAL   lev: 1(   4)\n"
    "               dmean=  11.130  rmsdf=  16.637  corr=  -0.958\n"
    "\n"
    "Annual mean runoff+drainage (mm/yr):\n"
    "                                  Area,sq km      Model     UNESCO\n"
    "   1. Arctic basin,   N.America :    3493860       56.0            \n"
    "\n"
    "--------------------------------------------------------------------------------\n";

TEST(ListingEntries, OnePerPageWithTheHeadingInForce) {
  std::istringstream in(kListing);
  const std::vector<ListingEntry> e = read_listing_entries(in);
  ASSERT_EQ(e.size(), 3u);
  struct Expect {
    std::size_t headings, rows;
    std::string first_field, first_period;
  };
  const Expect want[] = {{1, 1, "TS", "mon: JAN"}, {1, 1, "TS", "mon: JUL"}, {2, 3, "PRECIP", "mon: ANNUA"}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(e[k].heading.size(), want[k].headings);
    EXPECT_EQ(e[k].rows.size(), want[k].rows);
    EXPECT_EQ(e[k].heading[0].field, want[k].first_field);
    EXPECT_EQ(e[k].rows[0].period, want[k].first_period);
  }
  EXPECT_EQ(e[0].heading[0].title, "CTL <a&b>");
  EXPECT_EQ(e[0].heading[0].file, "runs/Runpres/PRES012");
  const ListingRow& r = e[2].rows[0];
  ASSERT_EQ(r.values.size(), 4u);
  EXPECT_EQ(r.values[1], (std::pair<std::string, std::string>{"sh", "2.805"}));
  EXPECT_EQ(r.values[3], (std::pair<std::string, std::string>{"range", "0.069 12.586"}));
  EXPECT_TRUE(e[2].rows[1].values.empty());
  EXPECT_EQ(e[2].rows[1].text, "minus: RUN1 <ctl>   field: PRECIP   mon: ANNUAL   lev: 1(   4)");
  EXPECT_EQ(e[2].rows[2].period, "");
  EXPECT_EQ(e[2].rows[2].values.size(), 3u);
}

// A one-panel page of two blocks (a vector panel's components) has two
// entries; a page of several panels one.
TEST(ListingEntries, JoinedPageByPage) {
  std::istringstream in(kListing);
  const std::vector<ListingEntry> e = read_listing_entries(in);
  EXPECT_EQ(listing_entries_per_page({2, 2, 1}, {1, 2, 1}), (std::vector<int>{2, 1, 1}));
  const auto pages = entries_by_page(e, listing_entries_per_page({2, 2}, {1, 2}));
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].heading.size(), 2u);
  EXPECT_EQ((*pages)[0].rows.size(), 2u);
  EXPECT_EQ((*pages)[0].rows[1].period, "mon: JUL");
  EXPECT_EQ((*pages)[1].rows.size(), 3u);
  // Counts that do not add up to the entries read give nothing.
  for (const std::vector<int>& per_page : {std::vector<int>{1, 1}, {1, 1, 1, 1}, {}})
    EXPECT_FALSE(entries_by_page(e, per_page)) << per_page.size();
}

TEST(HtmlReport, EscapesAndEncodes) {
  const struct {
    std::string in, escaped;
  } cases[] = {{"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"}, {"plain 1.0", "plain 1.0"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(html_escape(c.in), c.escaped);
  EXPECT_EQ(href_of_path("../a b/page-1.png"), "../a%20b/page-1.png");
  EXPECT_EQ(href_of_path("x#y?z&\"<"), "x%23y%3Fz%26%22%3C");
}

// Every text taken from the files appears escaped; none appears raw.
TEST(HtmlReport, EveryTextFromTheFilesIsEscaped) {
  ReportContent c;
  c.plot_file = "run<1>&\"x\"";
  c.pages = 3;
  c.images = {"p/page-1.png", "p/page-2.png", "p/page-3.png"};
  c.pdf = "p/x.pdf";
  c.listing_name = "out_gcm";
  c.listing_href = "../out_gcm";
  std::istringstream in(kListing);
  c.listing = read_listing_entries(in);
  c.netcdf_name = "data_gcm.nc";
  c.netcdf_href = "../data_gcm.nc";
  c.netcdf.readable = true;
  c.netcdf.by_page[2] = {"p002_1_TS", "p002_1_<odd>"};
  const std::string html = report_html(c);
  for (const std::string raw : {"<1>", "<a&b>", "\"q\"", "'p'", "<ctl>", "<odd>"})
    EXPECT_EQ(html.find(raw), std::string::npos) << raw;
  for (const std::string escaped : {"run&lt;1&gt;&amp;&quot;x&quot;", "CTL &lt;a&amp;b&gt;", "RUN1 &quot;q&quot;",
                                    "RUN2 &#39;p&#39;", "RUN1 &lt;ctl&gt;", "p002_1_&lt;odd&gt;"})
    EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
  EXPECT_EQ(count_of(html, "<section"), 3u);
  EXPECT_EQ(count_of(html, "<img "), 3u);
  EXPECT_EQ(count_of(html, "<script"), 0u);
  EXPECT_EQ(count_of(html, "<table"), 3u);
}

// A small netCDF twin with variables of pages 1 and 2 and one of no page.
void write_twin(const std::string& path) {
  vantor::test::NcBuilder nc(path);
  const int dim = nc.dim("lat", 2);
  for (const char* name : {"lat", "p001_1_TS", "p002_1_PRECIP", "p002_2_PRECIP"}) nc.var(name, NC_DOUBLE, {dim});
  nc.close();
}

struct Written {
  vantor::test::TempDir dir;
  PlotOptions opt;
  PlotResult result;
};

// A run's outputs as vantor-plot leaves them: two pages (their images in a
// directory whose name needs escaping), the PDF, and the plot file's neighbours.
void lay_out(Written& w, bool listing, bool twin) {
  const fs::path root = w.dir.path();
  fs::create_directories(root / "run dir" / "pages #1");
  test::write_text((root / "run dir" / "data_gcm").string(), "end\n");
  for (const char* f : {"page-1.png", "page-2.png", "data_gcm.pdf"})
    test::write_text((root / "run dir" / "pages #1" / f).string(), "x");
  if (listing) test::write_text((root / "run dir" / "out_gcm").string(), kListing);
  if (twin) write_twin((root / "run dir" / "data_gcm.nc").string());
  w.opt.input = (root / "run dir" / "data_gcm").string();
  w.opt.outdir = (root / "run dir" / "pages #1").string();
  w.opt.html = (root / "report").string();
  w.result.pages = 2;
  w.result.panels_per_page = {2, 2};
  w.result.declared_panels_per_page = {1, 2};
  for (const char* f : {"page-1.png", "page-2.png", "data_gcm.pdf"})
    w.result.files.push_back((root / "run dir" / "pages #1" / f).string());
}

TEST(HtmlReport, LinksResolveFromItsDirectory) {
  Written w;
  lay_out(w, true, true);
  write_html_report(w.opt, w.result);
  const fs::path dir(w.opt.html);
  const std::string html = test::read_text(dir / "index.html");
  EXPECT_EQ(count_of(html, "<section class=\"page\""), 2u);
  EXPECT_EQ(count_of(html, "<section id=\"overview\""), 1u);
  // Two images, two image links, two PDF page links, the PDF, the listing, the twin (top and each page).
  EXPECT_GE(test::links_of(html).size(), 10u);
  EXPECT_EQ(test::unresolved_links(dir, html), std::vector<std::string>{});
  EXPECT_NE(html.find("pages%20%231/page-2.png"), std::string::npos);
  EXPECT_NE(html.find("<code>p002_1_PRECIP</code>, <code>p002_2_PRECIP</code>"), std::string::npos);
  EXPECT_EQ(html.find("<code>lat</code>"), std::string::npos);
  EXPECT_NE(html.find("data_gcm.pdf#page=2"), std::string::npos);
  EXPECT_EQ(html.find("page entries for"), std::string::npos) << "the listing's entries match the pages";
  EXPECT_EQ(count_of(html, "<table"), 2u);
  // The check itself sees broken links: with the run directory renamed, the pages no longer resolve.
  fs::rename(w.dir.path() / "run dir", w.dir.path() / "moved");
  fs::rename(dir, w.dir.path() / "moved-report");
  EXPECT_FALSE(test::unresolved_links(w.dir.path() / "moved-report", html).empty());
}

TEST(HtmlReport, MissingListingAndTwinAreSaidInEverySection) {
  Written w;
  lay_out(w, false, false);
  write_html_report(w.opt, w.result);
  const fs::path dir(w.opt.html);
  const std::string html = test::read_text(dir / "index.html");
  EXPECT_EQ(count_of(html, "<section class=\"page\""), 2u);
  EXPECT_EQ(count_of(html, "No summary listing"), 2u);
  // The overview says once that there are no metrics without the twin.
  EXPECT_EQ(count_of(html, "No comparison metrics: data_gcm.nc not found"), 1u);
  EXPECT_EQ(count_of(html, "data_gcm.nc: not found"), 2u);
  EXPECT_EQ(test::unresolved_links(dir, html), std::vector<std::string>{});
}

TEST(HtmlReport, AReportDirectoryThatIsAFileIsFatalNamingIt) {
  Written w;
  lay_out(w, true, true);
  test::write_text(w.opt.html, "a file\n");
  try {
    write_html_report(w.opt, w.result);
    FAIL() << "no error";
  } catch (const Fatal& f) {
    EXPECT_NE(f.joined().find(w.opt.html), std::string::npos) << f.joined();
  }
}

}  // namespace
}  // namespace vantor::plot
