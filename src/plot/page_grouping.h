// Grouping the plot file's panel blocks into pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plot/panel_block.h"

namespace vantor::plot {

// Where a page starts in the plot file and how many blocks it draws.
struct PageEntry {
  std::uint64_t offset = 0;     // byte offset of its first block
  std::size_t line_before = 0;  // lines of the file before that block
  int npanel = 0;               // panels the file declares for the page
  int nblocks = 0;              // blocks drawn on the page
  // Bit k set when block k of the page is the V component of block k-1.
  std::uint32_t vector_parts = 0;
  bool vector_part(int k) const { return k >= 0 && k < 32 && ((vector_parts >> k) & 1u) != 0; }
};

// Decides, block after block, where a page ends. The file writes one block
// per panel, in page order, each saying how many panels its page has
// (npanel); the first panel of a page of several has a blank second
// subtitle and the later ones carry their statistics against it. A vector
// panel writes a second block for its V component right after the first:
// same page size, same titles but for the expression, name and expression
// both "V". Such a block is drawn on the same page as its partner and does
// not count towards npanel.
//
// A new page starts with a block when
//   - it is not such a V component, and
//   - no page is open yet, or its npanel differs from the open page's, or the
//     open page already holds npanel panels, or the page has several panels
//     and this block's second subtitle is blank (it is a first panel).
class PageGrouping {
 public:
  // Take the next block; true when it starts a new page.
  bool take(const PanelBlock& b);
  // True when the block last taken is the V component of a vector panel.
  bool last_was_vector_part() const { return prev_vector_part_; }

 private:
  bool open_ = false;
  int npanel_ = 0;
  int panels_ = 0;  // blocks of the open page that count towards npanel
  // The block taken last.
  bool prev_vector_part_ = false;
  bool prev_expr_is_v_ = false;
  bool prev_s2_blank_ = false;
  std::string prev_title_key_;
};

// A title without its "field: EXPR" part, for comparing the two halves of a
// vector panel.
std::string title_without_field(std::string_view title);

}  // namespace vantor::plot
