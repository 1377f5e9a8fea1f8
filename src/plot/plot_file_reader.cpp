// Reading the plot file data_gcm block by block, checking every line's layout.
#include "plot/plot_file_reader.h"

#include <cmath>
#include <limits>

#include "plot/missing_points.h"
#include "text/fatal.h"
#include "text/fixed_columns.h"
#include "text/fixed_text.h"

namespace vantor::plot {

namespace {

// ASCII letters and digits only, whatever the locale, for checking field names.
bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// An empty view gives false, so a blank field never counts as all asterisks.
bool all_of(std::string_view s, char c) {
  if (s.empty()) return false;
  for (char x : s)
    if (x != c) return false;
  return true;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string quoted(std::string_view s) {
  std::string q = "\"";
  q += s;
  q += '"';
  return q;
}

// A real number field as the plot file writes it: the zero-led exponent form,
// or asterisks, NaN or an infinity where the writer had no number (read as NaN
// or an infinity). False for a blank field or anything else.
bool read_real(std::string_view field, double& v) {
  const std::string_view t = trimmed(field);
  if (t.empty()) return false;
  if (all_of(t, '*') || t == "NaN") {
    v = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (t == "Infinity" || t == "-Infinity") {
    v = t[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  return parse_real_field(t, 0, v);
}

// Walks along one line, checking literal parts and reading fixed-width fields.
class Cursor {
 public:
  // The cursor keeps a view of the line, which must outlive it; every failure goes through
  // PlotFileReader::fail, which throws, so each method returns only on success.
  Cursor(const PlotFileReader& r, std::size_t line_no, std::string_view line)
      : r_(r), line_no_(line_no), line_(line) {}

  void expect(std::string_view lit) {
    if (line_.substr(pos_, lit.size()) != lit)
      r_.fail(line_no_, "expected " + quoted(lit) + " at column " + std::to_string(pos_ + 1));
    pos_ += lit.size();
  }

  std::string_view take(std::size_t width, const char* what) {
    // At pos_ 5 with width 4 the field is columns 6-9; a line too short for the whole width fails
    // instead of yielding a short field.
    if (pos_ + width > line_.size())
      r_.fail(line_no_, std::string("the line ends inside ") + what + " (columns " +
                            std::to_string(pos_ + 1) + "-" + std::to_string(pos_ + width) + ")");
    const std::string_view f = line_.substr(pos_, width);
    pos_ += width;
    return f;
  }

  int integer(std::size_t width, const char* what) {
    const std::string_view f = take(width, what);
    std::int32_t v = 0;
    // A blank field is rejected before parsing, so a missing number is always an error whatever
    // parse_int_field makes of it.
    if (is_blank(f) || !parse_int_field(f, v))
      r_.fail(line_no_, std::string(what) + " is not a whole number: " + quoted(f));
    return v;
  }

  double real(std::size_t width, const char* what) {
    const std::string_view f = take(width, what);
    double v = 0.0;
    if (!read_real(f, v)) r_.fail(line_no_, std::string(what) + " is not a number: " + quoted(f));
    return v;
  }

  // Text up to the next occurrence of `stop` (not taking it).
  std::string_view until(std::string_view stop, const char* what) {
    // The search starts at pos_, so an earlier stop is ignored; pos_ is left on the stop, and the
    // next expect must consume it.
    const std::size_t p = line_.find(stop, pos_);
    if (p == std::string_view::npos)
      r_.fail(line_no_, std::string("expected ") + quoted(stop) + " after " + what);
    const std::string_view s = line_.substr(pos_, p - pos_);
    pos_ = p;
    return s;
  }

  std::size_t pos() const { return pos_; }

  void end() {
    // pos_ counts from 0, so it equals the 1-based column of the last character taken.
    if (!is_blank(line_.substr(pos_)))
      r_.fail(line_no_, "unexpected text after column " + std::to_string(pos_) + ": " +
                            quoted(trim_right(line_.substr(pos_))));
  }

 private:
  const PlotFileReader& r_;
  std::size_t line_no_;
  std::string_view line_;
  std::size_t pos_ = 0;
};

// Doubled apostrophes are collapsed, so "it''s" is kept as "it's"; the length limit is checked
// after this, and text past N characters is accepted only when all of it is blank.
template <std::size_t N>
void keep_text(const PlotFileReader& r, std::size_t line_no, std::string_view s, const char* what,
               FixedText<N>& out) {
  // Inside a quoted text an apostrophe is written doubled.
  std::string text;
  text.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    text += s[i];
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  if (text.size() > N && !is_blank(std::string_view(text).substr(N)))
    r.fail(line_no, std::string(what) + " is longer than " + std::to_string(N) + " characters");
  out = text;
}

}  // namespace

// A nonzero offset resumes at a block recorded by block_offset() and block_line_before(), so line
// numbers in messages stay those of the whole file.
void PlotFileReader::open(const std::string& path, std::uint64_t offset, std::size_t line_no) {
  path_ = path;
  if (!in_.open(path, offset, line_no)) throw Fatal(" *** Error: cannot read the plot file " + path);
}

void PlotFileReader::fail(std::size_t line, const std::string& what) const {
  throw Fatal(" *** Error in plot file " + path_ + ", line " + std::to_string(line) + ": " + what);
}

std::string_view PlotFileReader::line(const char* expected) {
  std::string_view l;
  // A read error and the end of the file are told apart; the end is reported at the line after the
  // last one read.
  if (!in_.next(l)) {
    if (in_.failed()) throw Fatal(" *** Error: cannot read the plot file " + path_);
    fail(in_.line_number() + 1, std::string("the file ends where ") + expected + " is expected");
  }
  return l;
}

bool PlotFileReader::next(PanelBlock& b) {
  std::string_view l;
  for (;;) {
    // Offset and line count are taken again before each line, so after blank lines are skipped
    // they describe the title line itself.
    block_offset_ = in_.offset();
    block_line_before_ = in_.line_number();
    if (!in_.next(l)) {
      if (in_.failed()) throw Fatal(" *** Error: cannot read the plot file " + path_);
      fail(in_.line_number() + 1, "the file ends without its closing line \"end\"");
    }
    if (!is_blank(l)) break;
  }
  // Trailing blanks are ignored, so "end   " also closes the file.
  if (trim_right(l) == "end") return false;
  b.first_line = in_.line_number();
  read_title(b, l);
  read_subtitles(b);
  read_layout(b);
  read_contours(b);
  // nname was checked against kMaxNames in read_layout, so every index used here lies inside
  // fields.
  for (int k = 0; k < b.nname; ++k) read_field(b, b.fields[static_cast<std::size_t>(k)]);
  read_plotted(b);
  read_zonal_axis(b);
  read_zonal_rows(b, "readf zonfield  '(e13.5)'   .* all:", b.zonfield);
  read_zonal_rows(b, "readf zonfieldl '(e13.5)'   .* land:", b.zonfieldl);
  read_zonal_rows(b, "readf zonfieldo '(e13.5)'   .* ocean:", b.zonfieldo);
  // The three zonal rows must be followed by one blank line before the next block.
  l = line("the empty line closing the panel");
  if (!is_blank(l)) fail(in_.line_number(), "expected the empty line that closes the panel");
  return true;
}

void PlotFileReader::read_title(PanelBlock& b, std::string_view l) {
  const std::size_t n = in_.line_number();
  const std::string_view t = trim_right(l);
  if (t.substr(0, 7) != "title='")
    fail(n, "expected a panel (\"title='\") or the closing line \"end\"");
  // For "title='abc'" the text is abc; the size check stops "title='" alone from using its opening
  // apostrophe as the closing one.
  if (t.size() < 8 || t.back() != '\'') fail(n, "the title does not end with \"'\"");
  keep_text(*this, n, t.substr(7, t.size() - 8), "the title", b.title);
}

void PlotFileReader::read_subtitles(PanelBlock& b) {
  const std::string_view t = trim_right(line("the subtitle line"));
  const std::size_t n = in_.line_number();
  if (t.substr(0, 10) != "subtitle='") fail(n, "expected \"subtitle='\"");
  constexpr std::string_view kMid = "'  subtitle2='";
  // The last occurrence is taken, so a first subtitle that itself holds this sequence still splits
  // at the true boundary; p below 10 would overlap the opening word.
  const std::size_t p = t.rfind(kMid);
  if (p == std::string_view::npos || p < 10) fail(n, "expected \"" + std::string(kMid) + "\"");
  // For "subtitle='a'  subtitle2='b'" p is 11 and s2 is 25, so the second subtitle is the single
  // character at 25.
  if (t.size() < p + kMid.size() + 1 || t.back() != '\'')
    fail(n, "the second subtitle does not end with \"'\"");
  keep_text(*this, n, t.substr(10, p - 10), "the subtitle", b.subtitle);
  const std::size_t s2 = p + kMid.size();
  keep_text(*this, n, t.substr(s2, t.size() - 1 - s2), "the second subtitle", b.subtitle2);
}

void PlotFileReader::read_layout(PanelBlock& b) {
  const std::string_view l = line("the layout line");
  const std::size_t n = in_.line_number();
  Cursor c(*this, n, l);
  c.expect("nlon=");
  b.nlon = c.integer(4, "nlon");
  c.expect("  nlat=");
  b.nlat = c.integer(4, "nlat");
  c.expect("  ipole=");
  // A pole switch too wide for its two columns is written as asterisks; it
  // does not change the drawing, so it is kept only when readable.
  std::int32_t ipole = 0;
  // Read with take rather than integer, so an unreadable switch does not fail the block.
  b.ipole_known = parse_int_field(c.take(2, "ipole"), ipole);
  b.ipole = b.ipole_known ? ipole : 0;
  c.expect("  npanel=");
  b.npanel = c.integer(4, "npanel");
  c.expect("  nname=");
  b.nname = c.integer(4, "nname");
  c.expect("  nhead=6  nterm=9");
  c.end();
  // The ranges are checked only after the whole line has parsed, so a layout fault is reported by
  // column first.
  if (b.nlon < 1 || b.nlon > kMaxColumns) fail(n, "nlon must lie between 1 and 999");
  if (b.nlat < 1 || b.nlat > kMaxRows) fail(n, "nlat must lie between 1 and 999");
  // Each count may be within its limit while their product is not; the rows fill nlon*nlat entries
  // of iarr from its start, and this bound holds them to kMaxPoints.
  if (b.nlon * b.nlat > kMaxPoints)
    fail(n, "a grid of " + std::to_string(b.nlon) + " x " + std::to_string(b.nlat) +
                " points is larger than " + std::to_string(kMaxPoints) + " points");
  if (b.npanel < 1 || b.npanel > 10) fail(n, "npanel must lie between 1 and 10");
  if (b.nname < 1 || b.nname > kMaxNames) fail(n, "nname must lie between 1 and 3");
}

void PlotFileReader::read_contours(PanelBlock& b) {
  std::string_view l = line("the first contour line");
  keep_text(*this, in_.line_number(), trim_right(l), "the contour line", b.contour1);
  l = line("the second contour line");
  keep_text(*this, in_.line_number(), trim_right(l), "the contour line", b.contour2);
  l = line("the third contour line");
  keep_text(*this, in_.line_number(), trim_right(l), "the contour line", b.contour3);
}

void PlotFileReader::read_field(PanelBlock& b, PlotField& f) {
  // real NAME(nlon,nlat), anorm   anorm= 0.99900000E+03   readf NAME '(i5)'
  std::string_view l = line("a field line \"real NAME(...)\"");
  std::size_t n = in_.line_number();
  Cursor c(*this, n, l);
  c.expect("real ");
  // The name is everything up to the first "(" after "real ".
  const std::string_view name = c.until("(", "the field name");
  if (name.empty() || name.size() > 8) fail(n, "the field name must have 1 to 8 characters");
  for (char ch : name)
    if (!is_alnum(ch)) fail(n, "the field name " + quoted(name) + " holds a character other than a letter or digit");
  f.name = name;
  c.expect("(");
  // Both counts must match the layout line, because the rows below are read with the block's nlon
  // and nlat.
  if (c.integer(4, "the longitude count") != b.nlon) fail(n, "the field's longitude count differs from nlon");
  c.expect(",");
  if (c.integer(4, "the latitude count") != b.nlat) fail(n, "the field's latitude count differs from nlat");
  c.expect("), anorm   anorm=");
  f.anorm = c.real(15, "anorm");
  if (!std::isfinite(f.anorm) || f.anorm == 0.0) fail(n, "anorm must be a number other than 0");
  f.failed_read = scaled_failed_read(f.anorm);
  c.expect("   readf ");
  // The readf part must repeat the declared name exactly.
  c.expect(name);
  c.expect(" '(i5)'");
  c.end();

  // The rows, south first, nlon five-column integers each.
  const std::size_t nlon = static_cast<std::size_t>(b.nlon);
  for (int j = 0; j < b.nlat; ++j) {
    l = line("a row of the field");
    n = in_.line_number();
    // Each value takes five columns, so nlon 96 needs 480 columns; anything after them must be
    // blank.
    if (l.size() < 5 * nlon)
      fail(n, "a row of " + std::to_string(nlon) + " values needs " + std::to_string(5 * nlon) +
                  " columns, the line has " + std::to_string(l.size()));
    if (!is_blank(l.substr(5 * nlon))) fail(n, "more than nlon values in a row");
    std::int32_t* row = f.iarr.data() + static_cast<std::size_t>(j) * nlon;
    for (std::size_t i = 0; i < nlon; ++i) {
      const std::string_view cell = l.substr(5 * i, 5);
      // A cell made only of asterisks is stored as kUnwritten instead of failing the row.
      if (all_of(trimmed(cell), '*')) {
        row[i] = kUnwritten;
        continue;
      }
      if (is_blank(cell) || !parse_int_field(cell, row[i]))
        fail(n, "value " + std::to_string(i + 1) + " of the row is not a whole number: " + quoted(cell));
    }
  }

  // NAME= 1.0001*NAME/anorm # (the name is taken from the field: the view
  // into the first line is gone once further lines are read)
  const std::string_view fname = f.name.content();
  l = trim_right(line("the line that recovers the field"));
  n = in_.line_number();
  // For "TS= 1.0001*TS/anorm #" the text " 1.0001*TS/anorm" between "=" and " #" is compiled, with
  // the field's name and anorm as its only variables.
  if (l.substr(0, fname.size()) != fname || l.substr(fname.size(), 1) != "=")
    fail(n, "expected " + quoted(std::string(fname) + "="));
  if (l.size() < fname.size() + 3 || l.substr(l.size() - 2) != " #") fail(n, "expected the line to end with \" #\"");
  const std::string_view names[2] = {fname, "anorm"};
  std::string why;
  if (!f.recover.compile(l.substr(fname.size() + 1, l.size() - fname.size() - 3), names, why))
    fail(n, "cannot evaluate the field's value: " + why);
  f.recover_line = n;
}

void PlotFileReader::read_plotted(PanelBlock& b) {
  const std::string_view l = trim_right(line("the line \"field=...\""));
  const std::size_t n = in_.line_number();
  if (l.substr(0, 6) != "field=") fail(n, "expected \"field=\"");
  // The expression lies between "field=" and the closing " #"; a size under 8 cannot hold both.
  if (l.size() < 8 || l.substr(l.size() - 2) != " #") fail(n, "expected the line to end with \" #\"");
  keep_text(*this, n, l.substr(6, l.size() - 8), "the expression", b.expr);
  b.expr_line = n;
}

void PlotFileReader::read_zonal_axis(PanelBlock& b) {
  const std::string_view l = trim_right(line("the zonal-mean declarations"));
  const std::size_t n = in_.line_number();
  Cursor c(*this, n, l);
  c.expect("real:y zonfield (");
  if (c.integer(4, "the zonfield size") != b.nlat) fail(n, "the zonal-mean size differs from nlat");
  c.expect("), zonfieldl(");
  if (c.integer(4, "the zonfieldl size") != b.nlat) fail(n, "the zonal-mean size differs from nlat");
  c.expect("), zonfieldo(");
  if (c.integer(4, "the zonfieldo size") != b.nlat) fail(n, "the zonal-mean size differs from nlat");
  c.expect(")   real zmin,zmax   integer incz,jncz   character cunits(8)   zmin=");
  b.zmin = c.real(15, "zmin");
  c.expect("   zmax=");
  b.zmax = c.real(15, "zmax");
  c.expect("   incz=");
  b.incz = c.integer(6, "incz");
  c.expect("   jncz=");
  b.jncz = c.integer(6, "jncz");
  c.expect("   cunits='");
  constexpr std::string_view kTail = "'   anorm=1.";
  const std::size_t units_at = c.pos();
  // The units run from after "cunits='" to the last occurrence of the tail, which must close the
  // line exactly, so the units may hold apostrophes.
  const std::size_t tail_at = l.rfind(kTail);
  if (tail_at == std::string_view::npos || tail_at < units_at || tail_at + kTail.size() != l.size())
    fail(n, "expected the line to end with " + quoted(kTail));
  keep_text(*this, n, l.substr(units_at, tail_at - units_at), "the units", b.cunits);
}

void PlotFileReader::read_zonal_rows(PanelBlock& b, const char* heading, std::array<double, kMaxRows>& out) {
  // The heading is compared after trailing blanks are removed; all nlat values follow on the next
  // single line, 13 columns each, so nlat 48 needs 624 columns.
  std::string_view l = line(quoted(heading).c_str());
  std::size_t n = in_.line_number();
  if (trim_right(l) != heading) fail(n, "expected " + quoted(heading));
  l = line("a row of zonal means");
  n = in_.line_number();
  const std::size_t nlat = static_cast<std::size_t>(b.nlat);
  if (l.size() < 13 * nlat)
    fail(n, std::to_string(nlat) + " zonal means need " + std::to_string(13 * nlat) + " columns, the line has " +
                std::to_string(l.size()));
  if (!is_blank(l.substr(13 * nlat))) fail(n, "more than nlat zonal means on the line");
  for (std::size_t j = 0; j < nlat; ++j) {
    // Each field goes through read_real, so asterisks, NaN and infinities are kept as values
    // rather than rejected.
    if (!read_real(l.substr(13 * j, 13), out[j]))
      fail(n, "zonal mean " + std::to_string(j + 1) + " is not a number: " + quoted(l.substr(13 * j, 13)));
  }
}

}  // namespace vantor::plot
