// One picture of the summary page, written as the pages are.
#include "plot/overview_image.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "plot/pending_file.h"
#include "text/fatal.h"

namespace vantor::plot {

namespace {

// Half a point per unit only on SVG: a page 1600 units wide becomes 800 points, while PNG stays at
// one pixel per unit.
constexpr double kPointsPerUnit = 0.5;  // as the pages' SVG

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Any cairo failure becomes a Fatal naming the final file and cairo's own status text.
void check(cairo_status_t st, const std::string& file) {
  if (st != CAIRO_STATUS_SUCCESS) throw Fatal(" *** Error: cannot write " + file + ": " + cairo_status_to_string(st));
}

}  // namespace

const char* overview_image_suffix(ImageFormat format) { return format == ImageFormat::kSvg ? ".svg" : ".png"; }

void write_overview_image(const std::string& path, ImageFormat format, double w, double h,
                          const std::function<void(cairo_t*)>& draw) {
  PendingFile file(path);
  const bool svg = format == ImageFormat::kSvg;
  // SVG output streams into the pending file as cairo writes it; PNG is an in-memory RGB24 image
  // of ceil(w) x ceil(h) pixels (1600 x 812.4 gives 1600 x 813) that is encoded only at the end.
  const std::unique_ptr<cairo_surface_t, SurfaceFree> s(
      svg ? cairo_svg_surface_create_for_stream(PendingFile::cairo_write, &file, w * kPointsPerUnit,
                                                h * kPointsPerUnit)
          : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(w)),
                                       static_cast<int>(std::ceil(h))));
  check(cairo_surface_status(s.get()), file.final_path());
  {
    // The context lives in this block so it is destroyed before the surface is finished or
    // encoded.
    const std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(s.get()));
    // Scaling lets `draw` work in page units on both formats.
    if (svg) cairo_scale(cr.get(), kPointsPerUnit, kPointsPerUnit);
    // White fill over the whole page, then black as the starting colour that `draw` finds.
    cairo_set_source_rgb(cr.get(), 1.0, 1.0, 1.0);
    cairo_rectangle(cr.get(), 0.0, 0.0, w, h);
    cairo_fill(cr.get());
    cairo_set_source_rgb(cr.get(), 0.0, 0.0, 0.0);
    draw(cr.get());
    // Checked after `draw`, so a failure inside the caller's drawing is reported too.
    check(cairo_status(cr.get()), file.final_path());
  }
  if (svg) {
    // Finishing flushes the rest of the SVG into the stream; its status is checked afterwards.
    cairo_surface_finish(s.get());
    check(cairo_surface_status(s.get()), file.final_path());
  } else {
    check(cairo_surface_write_to_png_stream(s.get(), PendingFile::cairo_write, &file), file.final_path());
  }
  // Reached only when every check passed, so the file gets its final name only when complete.
  file.commit();
}

bool write_png_thumbnail(const std::string& page_png, const std::string& path, int width) {
  const std::unique_ptr<cairo_surface_t, SurfaceFree> page(cairo_image_surface_create_from_png(page_png.c_str()));
  if (cairo_surface_status(page.get()) != CAIRO_STATUS_SUCCESS) return false;
  const int pw = cairo_image_surface_get_width(page.get()), ph = cairo_image_surface_get_height(page.get());
  if (pw <= 0 || ph <= 0) return false;
  // E.g. a page 1600 x 812 pixels at width 200: f = 0.125, height round(101.5) = 102, never below
  // 1.
  const double f = static_cast<double>(width) / pw;
  const double h = std::max(1.0, std::round(ph * f));
  write_overview_image(path, ImageFormat::kPng, width, h, [&](cairo_t* cr) {
    cairo_scale(cr, f, f);
    cairo_set_source_surface(cr, page.get(), 0.0, 0.0);
    // A smoothing filter for the scale-down, so thin lines do not vanish between samples.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  });
  return true;
}

}  // namespace vantor::plot
