// Text on a page: titles fitted to their width, and units in the plotting markup (@S@ raises, @N@ returns).
#include "plot/text_painter.h"

#include <cstdint>

namespace vantor::plot {

namespace {

constexpr const char* kFont = "DejaVu Sans";

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  // Lead bytes 0xc0, 0xc1 and those above 0xf4 are rejected, as are ASCII and continuation bytes
  // (0x80 to 0xbf), so clean() takes any of them as Latin-1.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  if (c >= 0xc2 && c <= 0xdf) n = 2;
  else if (c >= 0xe0 && c <= 0xef) n = 3;
  else if (c >= 0xf0 && c <= 0xf4) n = 4;
  else return 0;
  // A sequence cut off by the end of the string is not valid either.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
  return n;
}

void set_font(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double advance(cairo_t* cr, const char* s) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s, &e);
  return e.x_advance;
}

}  // namespace

// Rewrites s into buf_, which the returned pointer points into; it stays usable only until the
// next call of clean(), so every caller draws or measures with it before cleaning another string.
const char* TextPainter::clean(std::string_view s) {
  buf_.clear();
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // Tab, newline, other control bytes and DEL become a blank so cairo never gets a control
      // character.
      buf_ += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t n = utf8_length(s, i);
    if (n > 0) {
      buf_.append(s.substr(i, n));
      i += n;
      continue;
    }
    // A Latin-1 byte: as its two-byte UTF-8 form.
    buf_ += static_cast<char>(0xc0 | (c >> 6));
    buf_ += static_cast<char>(0x80 | (c & 0x3f));
    ++i;
  }
  return buf_.c_str();
}

void TextPainter::text(cairo_t* cr, double x, double y, std::string_view s, const TextStyle& style) {
  const auto [size0, align, max_width, bold] = style;
  double size = size0;
  const char* t = clean(s);
  set_font(cr, size, bold);
  double w = advance(cr, t);
  // Shrinks in proportion, e.g. 500 wide at size 10 with max_width 400 gives size 8; it is
  // measured again so the alignment below uses the width at the new size.
  if (max_width > 0.0 && w > max_width) {
    size *= max_width / w;
    set_font(cr, size, bold);
    w = advance(cr, t);
  }
  const double x0 = align == Align::kLeft ? x : (align == Align::kCentre ? x - 0.5 * w : x - w);
  cairo_move_to(cr, x0, y);
  cairo_show_text(cr, t);
  // Drops the current point left at the text's end so the next path starts fresh.
  cairo_new_path(cr);
}

double TextPainter::width(cairo_t* cr, std::string_view s, double size, bool bold) {
  const char* t = clean(s);
  // Measuring happens inside save/restore so the caller's font stays as it was; text() instead
  // leaves its font set.
  cairo_save(cr);
  set_font(cr, size, bold);
  const double w = advance(cr, t);
  cairo_restore(cr);
  return w;
}

// One pass serves both measuring (draw false) and drawing, so the width used for alignment is the
// one drawn; the result is the total advance from x.
double TextPainter::run_markup(cairo_t* cr, double x, double y, std::string_view s, double size, bool draw) {
  double pen = x;
  bool raised = false;
  std::size_t i = 0;
  while (i < s.size()) {
    // The next switch "@S@" or "@N@".
    std::size_t p = i, sw = std::string_view::npos;
    while (p + 3 <= s.size()) {
      if (s[p] == '@' && s[p + 2] == '@' && (s[p + 1] == 'S' || s[p + 1] == 'N')) {
        sw = p;
        break;
      }
      ++p;
    }
    const std::string_view piece = s.substr(i, (sw == std::string_view::npos ? s.size() : sw) - i);
    if (!piece.empty()) {
      // A raised piece is 0.7 of size and 0.4 size above the baseline, e.g. size 10 gives 7 at y -
      // 4; a lone '@' not in the three-byte pattern is drawn as text.
      const double sz = raised ? 0.7 * size : size;
      const char* t = clean(piece);
      set_font(cr, sz, false);
      if (draw) {
        cairo_move_to(cr, pen, raised ? y - 0.4 * size : y);
        cairo_show_text(cr, t);
      }
      pen += advance(cr, t);
    }
    if (sw == std::string_view::npos) break;
    raised = s[sw + 1] == 'S';
    i = sw + 3;
  }
  if (draw) cairo_new_path(cr);
  return pen - x;
}

double TextPainter::markup_width(cairo_t* cr, std::string_view s, double size) {
  return run_markup(cr, 0.0, 0.0, s, size, false);
}

void TextPainter::markup(cairo_t* cr, double x, double y, std::string_view s, double size, Align align) {
  // Left alignment needs no width, so the measuring pass is skipped.
  const double w = align == Align::kLeft ? 0.0 : markup_width(cr, s, size);
  const double x0 = align == Align::kLeft ? x : (align == Align::kCentre ? x - 0.5 * w : x - w);
  run_markup(cr, x0, y, s, size, true);
}

}  // namespace vantor::plot
