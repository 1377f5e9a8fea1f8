// Text on a page: titles fitted to their width, and units in the plotting markup (@S@ raises, @N@ returns).
#pragma once

#include <string>
#include <string_view>

#include <cairo.h>

namespace vantor::plot {

enum class Align { kLeft, kCentre, kRight };

// Draws text with cairo's own font handling. Text from the plot file is
// taken as UTF-8 where it is valid and as Latin-1 where not; control
// characters show as blanks.
class TextPainter {
 public:
  // Plain text with its baseline at y, shrunk when wider than max_width (0: no limit).
  void text(cairo_t* cr, double x, double y, std::string_view s, double size, Align align,
            double max_width = 0.0, bool bold = false);

  // Text in the markup of units: "@S@" raises what follows (smaller), "@N@"
  // returns to the baseline; any other text is drawn as it stands.
  void markup(cairo_t* cr, double x, double y, std::string_view s, double size, Align align);
  double markup_width(cairo_t* cr, std::string_view s, double size);

 private:
  const char* clean(std::string_view s);
  double run_markup(cairo_t* cr, double x, double y, std::string_view s, double size, bool draw);

  std::string buf_;
};

}  // namespace vantor::plot
