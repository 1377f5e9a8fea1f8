// One picture of the summary page (the portrait, a Taylor diagram, a page's
// thumbnail) written as the pages are: PNG at one pixel per unit, or SVG at
// half a point per unit, under a temporary name renamed when complete.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include "plot/plot_options.h"

namespace vantor::plot {

// The file name ending of a picture in `format`: ".svg" for SVG, else ".png"
// (the report's pictures are PNG when the pages are PDF only).
const char* overview_image_suffix(ImageFormat format);

// Draws `draw` on a white w x h page and writes it to `path`. Fatal, naming
// the file, when it cannot be written.
void write_overview_image(const std::string& path, ImageFormat format, double w, double h,
                          const std::function<void(cairo_t*)>& draw);

// A PNG `width` pixels wide of the PNG page `page_png` scaled down (the
// height in proportion). False when the page cannot be read; Fatal when the
// thumbnail cannot be written.
bool write_png_thumbnail(const std::string& page_png, const std::string& path, int width);

}  // namespace vantor::plot
