// Parsing the monthly maps of a CRU climatology file.
#include "sources/cru_file.h"

#include <sys/stat.h>

#include "text/fatal.h"
#include "text/file_end.h"
#include "text/fixed_columns.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// One right-aligned integer field of 5 columns; blanks anywhere are ignored
// and an all-blank field is 0. The usual shape (leading blanks, an optional
// sign, then digits) takes the short road; anything else the general reader.
inline bool int5(const char* p, std::int32_t& out) {
  int i = 0;
  while (i < kCruValueWidth && p[i] == ' ') ++i;
  bool neg = false;
  if (i < kCruValueWidth && (p[i] == '-' || p[i] == '+')) {
    neg = p[i] == '-';
    ++i;
    if (i == kCruValueWidth) return false;  // a sign without digits
  }
  std::int32_t v = 0;
  for (; i < kCruValueWidth; ++i) {
    const unsigned d = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
    if (d > 9) return parse_int_field(std::string_view(p, kCruValueWidth), out);
    v = v * 10 + static_cast<std::int32_t>(d);
  }
  out = neg ? -v : v;
  return true;
}

}  // namespace

void CruMonthlyFile::parse_row(std::string_view line, std::int32_t* row) const {
  const auto bad = [&](int q) {
    throw Fatal("*** Error (getcru): not an integer in columns " + fmt_free(q * kCruValueWidth + 1) + "-" +
                fmt_free((q + 1) * kCruValueWidth) + " of line " +
                fmt_free(static_cast<long long>(in_.line_number())) + " of file " + path_);
  };
  const int nlon = layout_.nlon;
  const std::size_t width = static_cast<std::size_t>(nlon) * kCruValueWidth;
  if (line.size() >= width) {
    const char* p = line.data();
    for (int q = 0; q < nlon; ++q, p += kCruValueWidth) {
      if (!int5(p, row[q])) bad(q);
    }
    return;
  }
  // A short line reads as if padded with blanks.
  for (int q = 0; q < nlon; ++q) {
    const std::size_t a = static_cast<std::size_t>(q * kCruValueWidth) + 1;
    if (!parse_int_field(columns(line, a, a + kCruValueWidth - 1), row[q])) bad(q);
  }
}

void CruMonthlyFile::load(int mlast) {
  if (mlast <= parsed_) return;
  // Room for the twelve maps is made once; pages are used only as months are parsed.
  if (maps_.empty()) maps_ = WorkArray<std::int32_t>(std::size_t{12} * cells());
  if (!in_.open(path_, offset_, line_no_)) {
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0) throw Fatal("*** Error (getcru): cannot open file " + path_);
    throw Fatal({"", "*** Error (getcru): file not found: " + path_});
  }
  std::string_view line;
  if (parsed_ == 0) {
    // Two header lines, skipped unread.
    if (in_.skip(kCruHeaderLines) != kCruHeaderLines) {
      in_.close();
      throw Fatal("*** Error (getcru): file ends in its header lines: " + path_);
    }
  }
  // The months parsed count only once the read has succeeded.
  const bool first_read = parsed_ == 0;
  int parsed = parsed_;
  std::uint64_t offset = offset_;
  std::size_t line_no = line_no_;
  for (int k = parsed_ + 1; k <= mlast; ++k) {
    std::int32_t* map = maps_.data() + static_cast<std::size_t>(k - 1) * cells();
    // The first line of a map is the northernmost row.
    for (int j = layout_.nlat; j >= 1; --j) {
      if (!in_.next(line)) ends_early();
      try {
        parse_row(line, map + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(layout_.nlon));
      } catch (...) {
        in_.close();
        throw;
      }
    }
    parsed = k;
    offset = in_.offset();
    line_no = in_.line_number();
  }
  // The first read of the file goes on to its end, so that a line too many
  // or too few anywhere shows before any month of it is used.
  if (first_read) check_rest();
  in_.close();
  parsed_ = parsed;
  offset_ = offset;
  line_no_ = line_no;
}

void CruMonthlyFile::ends_early() {
  const std::size_t after = in_.line_number();
  in_.close();
  const std::size_t month = (after - kCruHeaderLines) / static_cast<std::size_t>(layout_.nlat) + 1;
  throw Fatal("*** Error (getcru): file ends inside the map of month " + fmt_free(static_cast<long long>(month)) +
              " after line " + fmt_free(static_cast<long long>(after)) + " of file " + path_);
}

void CruMonthlyFile::check_rest() {
  const std::size_t layout_lines = kCruHeaderLines + std::size_t{12} * static_cast<std::size_t>(layout_.nlat);
  while (in_.line_number() < layout_lines) {
    if (in_.skip(layout_lines - in_.line_number()) == 0) ends_early();
  }
  if (const std::size_t extra = first_nonblank_line(in_)) {
    in_.close();
    throw Fatal("*** Error (getcru): line " + fmt_free(static_cast<long long>(extra)) + " of file " + path_ +
                " lies past the twelve monthly maps");
  }
}

}  // namespace vantor
