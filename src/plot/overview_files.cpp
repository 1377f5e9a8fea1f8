// The files of the report's overview beside index.html.
#include "plot/overview_files.h"

#include <filesystem>
#include <system_error>

#include "plot/html_report.h"
#include "plot/metrics_csv.h"
#include "plot/overview_image.h"
#include "text/fatal.h"

namespace vantor::plot {

namespace fs = std::filesystem;

namespace {

constexpr int kThumbnailWidth = 240;

}  // namespace

// Without a readable twin only why_none is set, from the twin's file name and its reason, ending
// in a full stop. Otherwise metrics.csv is written even with no rows (header only), and images
// follow only when there are rows.
OverviewContent write_overview_files(const PlotOptions& opt, const ComparisonSummary& summary) {
  OverviewContent c;
  if (!summary.twin.readable) {
    c.why_none = fs::path(summary.twin_path).filename().string() + " " + summary.twin.why + ".";
    return c;
  }
  const fs::path dir(opt.html);
  write_metrics_file((dir / "metrics.csv").string(), summary.rows);
  c.metrics_href = "metrics.csv";
  c.rows = summary.rows;
  if (c.rows.empty()) return c;

  const char* suffix = overview_image_suffix(opt.format);
  c.portrait = portrait_of(c.rows);
  c.geometry = portrait_geometry(c.portrait);
  // The portrait image is written only when portrait_of found rows. An empty portrait_href makes
  // overview_html print its note instead.
  if (!c.portrait.rows.empty()) {
    const std::string portrait = std::string("portrait") + suffix;
    write_overview_image((dir / portrait).string(), opt.format, c.geometry.width, c.geometry.height,
                         [&](cairo_t* cr) { draw_portrait(cr, c.portrait, c.geometry); });
    c.portrait_href = portrait;
  }

  // One image per diagram, named by its page, at the fixed Taylor size that overview_html also
  // gives as the img width and height.
  for (const TaylorDiagram& d : taylor_diagrams(c.rows)) {
    const std::string name = "taylor-page-" + std::to_string(d.page) + suffix;
    write_overview_image((dir / name).string(), opt.format, kTaylorWidth, kTaylorHeight,
                         [&](cairo_t* cr) { draw_taylor_diagram(cr, d); });
    c.taylor.emplace_back(d, name);
  }
  return c;
}

std::vector<std::string> write_page_thumbnails(const PlotOptions& opt, const PlotResult& result) {
  // One href per page, empty by default; PDF output gets no thumbnails at all.
  std::vector<std::string> hrefs(static_cast<std::size_t>(result.pages));
  if (opt.format == ImageFormat::kPdf) return hrefs;
  const fs::path dir(opt.html);
  // result.files: the page images in order, then the PDF.
  for (std::size_t k = 0; k < hrefs.size() && k + 1 < result.files.size(); ++k) {
    const std::string page = result.files[k];
    if (opt.format == ImageFormat::kSvg) {
      // SVG pages are linked as they are and no file is written for them.
      hrefs[k] = report_href(page, opt.html);
      continue;
    }
    std::error_code ec;
    // Creating the directory is attempted for each PNG page, and a failure is fatal. A thumbnail
    // that cannot be made only leaves its href empty.
    fs::create_directories(dir / "thumbs", ec);
    if (ec || !fs::is_directory(dir / "thumbs"))
      throw Fatal(" *** Error: cannot create the directory " + (dir / "thumbs").string() +
                  (ec ? ": " + ec.message() : ""));
    const std::string name = "page-" + std::to_string(k + 1) + ".png";
    if (write_png_thumbnail(page, (dir / "thumbs" / name).string(), kThumbnailWidth)) hrefs[k] = "thumbs/" + name;
  }
  return hrefs;
}

}  // namespace vantor::plot
