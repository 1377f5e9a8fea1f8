// Titles set on as many lines as the layout has room for, broken at blanks, instead of shrunk or cut.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::plot {

// The width of a piece of text as it would be drawn.
using MeasureText = std::function<double(std::string_view)>;

// The lines of `text` no wider than `width`, at most `max_lines` of them.
// Lines break at blanks (the blanks at a break are dropped; blanks inside a
// line are kept as written); a word wider than a whole line is broken where
// it fills the line. Text that needs more lines ends its last line with "…"
// after the last word that fits before it (the rest is dropped). Blanks at
// both ends of the text are left out; a blank text gives no lines. With
// max_lines < 1 or width <= 0 no lines.
std::vector<std::string> wrap_title(std::string_view text, double width, int max_lines, const MeasureText& measure);

}  // namespace vantor::plot
