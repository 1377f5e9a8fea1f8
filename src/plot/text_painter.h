// Text on a page: titles fitted to their width, and units in the plotting markup (@S@ raises, @N@ returns).
#pragma once

#include <string>
#include <string_view>

#include <cairo.h>

namespace vantor::plot {

enum class Align { kLeft, kCentre, kRight };

// How a line of plain text is set: its size, where x stands, the widest it
// may be (0: no limit; wider text is shrunk to fit) and its weight.
struct TextStyle {
  double size;
  Align align = Align::kLeft;
  double max_width = 0.0;
  bool bold = false;
};

// Draws text with cairo's own font handling. Text from the plot file is
// taken as UTF-8 where it is valid and as Latin-1 where not; control
// characters show as blanks.
class TextPainter {
 public:
  // Plain text with its baseline at y.
  void text(cairo_t* cr, double x, double y, std::string_view s, const TextStyle& style);

  // The width of plain text as text() draws it before any shrinking.
  double width(cairo_t* cr, std::string_view s, double size, bool bold = false);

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
