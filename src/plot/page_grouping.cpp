// Grouping the plot file's panel blocks into pages.
#include "plot/page_grouping.h"

namespace vantor::plot {

// Cuts from "field: " up to the next three blanks (or the end), keeping those blanks: "T   field:
// U   mon" gives "T      mon"; a title without it is returned whole.
std::string title_without_field(std::string_view title) {
  std::string key(title);
  const std::size_t p = key.find("field: ");
  if (p == std::string::npos) return key;
  std::size_t e = key.find("   ", p);
  if (e == std::string::npos) e = key.size();
  key.erase(p, e - p);
  return key;
}

bool PageGrouping::take(const PanelBlock& b) {
  const bool expr_is_v = b.expr == "V";
  const bool s2_blank = b.subtitle2.blank();
  std::string key = title_without_field(b.title.content());

  // The previous block must not itself be a V part nor have expression V, so only one V block can
  // attach to each partner.
  const bool vector_part = open_ && b.nname == 1 && b.fields[0].name == "V" && expr_is_v &&
                           !prev_vector_part_ && !prev_expr_is_v_ && b.npanel == npanel_ &&
                           s2_blank == prev_s2_blank_ && key == prev_title_key_;
  bool starts = false;
  if (!vector_part) {
    // A V part never reaches this, so it neither starts a page nor counts in panels_.
    starts = !open_ || b.npanel != npanel_ || panels_ >= npanel_ || (b.npanel > 1 && s2_blank);
    if (starts) {
      open_ = true;
      npanel_ = b.npanel;
      panels_ = 0;
    }
    ++panels_;
  }
  // Recorded for every block, V parts included, since the next block is judged against it.
  prev_vector_part_ = vector_part;
  prev_expr_is_v_ = expr_is_v;
  prev_s2_blank_ = s2_blank;
  prev_title_key_ = std::move(key);
  return starts;
}

}  // namespace vantor::plot
