// The request-file grammar: comments, block headers, fixed-column panel
// lines, contour lines, ensemble codes and name clean-up.
#include "driver/request_parser.h"

#include "text/fatal.h"
#include "text/one_based.h"
#include "text/fixed_columns.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor {

RequestParser::RequestParser(std::FILE* in, const RunCatalogue& cat, std::string source)
    : in_(in), cat_(cat), source_(std::move(source)) {
  line_.reserve(512);
}

bool RequestParser::read(std::string& line) {
  // Once the end line or end of file has been seen, the stream is not read again, even if more
  // input follows.
  if (ended_) return false;
  if (!read_line(in_, line)) {
    ended_ = true;
    return false;
  }
  // Counts the lines read so far; error messages name this number as the current line.
  ++line_no_;
  return true;
}

std::string RequestParser::must_read(const char* what) {
  std::string line;
  if (!read(line)) {
    throw Fatal(" *** Error: end of file on " + source_ + " while reading " + what +
                " (after line " + std::to_string(line_no_) + ")");
  }
  return line;
}

void RequestParser::conversion_error(const char* field, std::string_view text) const {
  throw Fatal(" *** Error: " + source_ + " line " + std::to_string(line_no_) + ": the " + field +
              " field '" + std::string(text) + "' is not a whole number");
}

// Each integer field is taken from its own fixed column range; the first one that is not a whole
// number is fatal and names the field.
void RequestParser::panel_line(RequestBlock& req, int p, int* count) {
  const std::string line = must_read("a panel line");
  const std::size_t i = static_cast<std::size_t>(p - 1);
  struct IntField {
    const char* name;
    std::size_t a, b;
    std::int32_t* dst;
  };
  // The count is kept locally and handed back only when `count` is given, which the first panel
  // line alone does.
  std::int32_t cnt = 0;
  const IntField fields[] = {
      {"count", 2, 4, &cnt},
      {"run", 5, 7, &req.IFILA[i]},
      {"first period", 8, 10, &req.IPER1[i]},
      {"last period", 11, 13, &req.IPER2[i]},
      {"period step", 14, 16, &req.IPER3[i]},
      {"level", 17, 19, &req.LEVEL[i]},
      {"pole", 20, 22, &req.IPOLE[i]},
  };
  for (const auto& f : fields) {
    const std::string_view text = columns(line, f.a, f.b);
    if (!parse_int_field(text, *f.dst)) conversion_error(f.name, text);
  }
  if (count) *count = cnt;
  // Three names of eight columns each, then the expression, read without trimming; they are
  // cleaned up once all lines are in.
  req.CNAME[i][0] = columns(line, 24, 31);
  req.CNAME[i][1] = columns(line, 32, 39);
  req.CNAME[i][2] = columns(line, 40, 47);
  req.CEXPR[i] = columns(line, 48, 247);
}

bool RequestParser::next(RequestBlock& req, int ireq) {
  // Look for the start of a block.
  for (;;) {
    if (!read(line_)) return false;
    CSKIP = line_;
    // While looking for a header, blank lines and lines starting with 'c' or 'C' are skipped as
    // comments.
    if (CSKIP.blank() || CSKIP[0] == 'c' || CSKIP[0] == 'C') continue;
    if (CSKIP.view().substr(0, 10) == "==========") {
      ended_ = true;  // nothing after the end line is read
      return false;
    }
    const std::string_view head = CSKIP.view().substr(0, 4);
    // A block header starts with two blanks and then "pa" or "PA"; any other line here is a syntax
    // error.
    if (head == "  pa" || head == "  PA") break;
    throw Fatal({" *** Syntax error at start of request block:", " " + std::string(CSKIP.view())});
  }

  int count = 0;
  panel_line(req, 1, &count);
  // A count of -1 asks for a difference: one panel drawn from two panel lines.
  if (count == -1) {
    req.NPANEL = 1;
    req.IDIFF = 1;
    req.NLINE = 2;
  } else {
    if (count > kMaxPanels) {
      throw Fatal(" *** Error: " + source_ + " line " + std::to_string(line_no_) + ": panel count " +
                  std::to_string(count) + " exceeds the limit of 10 panels per block");
    }
    req.NPANEL = count;
    req.IDIFF = 0;
    req.NLINE = count;
  }
  // The step is checked here because pass_count and the pass loop divide by the first line's
  // period step.
  if (req.IPER3[0] == 0) {
    throw Fatal(" *** Error: " + source_ + " line " + std::to_string(line_no_) +
                ": the period step of the first panel line is 0 (or blank)");
  }
  for (int p = 2; p <= req.NLINE; ++p) panel_line(req, p, nullptr);

  // Ensemble codes.
  for (int p = 1; p <= req.NLINE; ++p) {
    std::int32_t& run = nth(req.IFILA, p);
    // -99 takes the tenth ensemble entry; -10 to -90 in tens pick group -run/10, so -30 takes the
    // third entry, minus the last filled slot among 21..30 (or 0).
    if (run == -99) {
      run = cat_.IFILIN[9];
    } else if (run <= -10 && run >= -90 && run % 10 == 0) {
      run = nth(cat_.IFILIN, -run / 10);
    }
  }

  // Contour lines, panel by panel.
  for (int p = 1; p <= req.NPANEL; ++p) {
    auto& panel = nth(req.CONTOUR, p);
    bool copy_mode = false;
    for (int h = 1; h <= kContourLines; ++h) {
      Expr200& c = nth(panel, h);
      c = must_read("a contour line");
      lstrip(c.span());
      // A blank line or a lone 'c' ends the block's contour lines: this panel's remaining lines
      // and those of every later panel copy the previous panel, or are cleared for panel 1.
      if (c.blank() || c == "c" || c == "C") {
        // Copy mode: the rest of this block's contour lines repeat the
        // previous panel's (blank for the first panel).
        for (int q = p; q <= req.NPANEL; ++q) {
          for (int hh = h; hh <= kContourLines; ++hh) {
            Expr200& dst = nth(nth(req.CONTOUR, q), hh);
            if (p == 1) {
              dst.clear();
            } else {
              dst = nth(nth(req.CONTOUR, p - 1), hh);
            }
          }
        }
        copy_mode = true;
        break;
      }
      // A line starting with '*' clears only this panel's remaining lines; the next panel reads
      // its own.
      if (c[0] == '*') {
        for (int hh = h; hh <= kContourLines; ++hh) nth(panel, hh).clear();
        break;
      }
    }
    // After copy mode no further contour lines are read for this block.
    if (copy_mode) break;
  }

  // Clean names and expressions.
  for (int p = 1; p <= req.NLINE; ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    int nname = 0;
    // Each name is left-trimmed and upper-cased, and the non-blank names are counted into NNAME.
    for (auto& name : req.CNAME[i]) {
      lstrip(name.span());
      upper(name.span());
      if (!name.blank()) ++nname;
    }
    req.NNAME[i] = nname;
    Name8& first = req.CNAME[i][0];
    const int e = first.lenchr();
    // A first name ending in VEC, such as UVEC, marks a vector panel and keeps only what precedes
    // it, here U.
    if (e >= 3 && first.sub(static_cast<std::size_t>(e - 2), static_cast<std::size_t>(e)) == "VEC") {
      req.IFVEC[i] = 1;
      first = first.view().substr(0, static_cast<std::size_t>(e - 3));
    } else {
      req.IFVEC[i] = 0;
    }
    lstrip(req.CEXPR[i].span());
    upper(req.CEXPR[i].span());
    // A blank expression falls back to the first name, after any VEC has been removed.
    if (req.CEXPR[i].blank()) req.CEXPR[i] = first.view();
  }

  std::string listing = "Processing request";
  // The block number is printed four wide, followed by the first panel line's expression.
  append_int(listing, ireq, 4);
  listing += "   field: ";
  listing += req.CEXPR[0].content();
  listing_line("");
  listing_line(listing);
  return true;
}

}  // namespace vantor
