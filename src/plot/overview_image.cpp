// One picture of the summary page, written as the pages are.
#include "plot/overview_image.h"

#include <algorithm>
#include <cmath>

#include <cairo-svg.h>

#include "plot/pending_file.h"
#include "text/fatal.h"

namespace vantor::plot {

namespace {

constexpr double kPointsPerUnit = 0.5;  // as the pages' SVG

void check(cairo_status_t st, const std::string& file) {
  if (st != CAIRO_STATUS_SUCCESS)
    throw Fatal(" *** Error: cannot write " + file + ": " + cairo_status_to_string(st));
}

}  // namespace

const char* overview_image_suffix(ImageFormat format) { return format == ImageFormat::kSvg ? ".svg" : ".png"; }

void write_overview_image(const std::string& path, ImageFormat format, double w, double h,
                          const std::function<void(cairo_t*)>& draw) {
  PendingFile file(path);
  const bool svg = format == ImageFormat::kSvg;
  cairo_surface_t* s = svg ? cairo_svg_surface_create(file.temp_path().c_str(), w * kPointsPerUnit, h * kPointsPerUnit)
                           : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(w)),
                                                        static_cast<int>(std::ceil(h)));
  cairo_status_t st = cairo_surface_status(s);
  if (st == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(s);
    if (svg) cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, 0.0, 0.0, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    draw(cr);
    st = cairo_status(cr);
    cairo_destroy(cr);
    if (st == CAIRO_STATUS_SUCCESS) {
      if (svg) {
        cairo_surface_finish(s);
        st = cairo_surface_status(s);
      } else {
        st = cairo_surface_write_to_png(s, file.temp_path().c_str());
      }
    }
  }
  cairo_surface_destroy(s);
  check(st, file.final_path());
  file.commit();
}

bool write_png_thumbnail(const std::string& page_png, const std::string& path, int width) {
  cairo_surface_t* page = cairo_image_surface_create_from_png(page_png.c_str());
  if (cairo_surface_status(page) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(page);
    return false;
  }
  const int pw = cairo_image_surface_get_width(page), ph = cairo_image_surface_get_height(page);
  if (pw <= 0 || ph <= 0) {
    cairo_surface_destroy(page);
    return false;
  }
  const double f = static_cast<double>(width) / pw;
  const double h = std::max(1.0, std::round(ph * f));
  write_overview_image(path, ImageFormat::kPng, width, h, [&](cairo_t* cr) {
    cairo_scale(cr, f, f);
    cairo_set_source_surface(cr, page, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  });
  cairo_surface_destroy(page);
  return true;
}

}  // namespace vantor::plot
