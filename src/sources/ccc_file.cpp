// Reading the records of a CCC monthly file.
#include "sources/ccc_file.h"

#include <charconv>

#include "text/fatal.h"
#include "text/file_end.h"
#include "text/fixed_columns.h"
#include "text/number_format.h"

namespace vantor {

bool parse_ccc_value(std::string_view field, double& out) {
  // The usual form, d.ddddddE+dd with a decimal point: read it as written.
  char buf[kCccValueWidth + 4];
  std::size_t n = 0;
  bool point = false, plain = true;
  for (char c : field) {
    if (c == ' ') continue;
    // A field with more non-blank characters than the buffer holds goes straight to the general
    // reader.
    if (n == sizeof buf) return parse_real_field(field, 1, out);
    if (c == '.') point = true;
    else if (c == 'D' || c == 'd') plain = false;
    buf[n++] = c;
  }
  // For example, " 0.123456E+03" is read here as 123.456. A field without a decimal point skips
  // this path.
  if (n > 0 && point && plain) {
    const char* b = buf;
    // std::from_chars rejects a leading '+', so it is stepped over.
    if (*b == '+') ++b;
    double v = 0.0;
    const auto r = std::from_chars(b, buf + n, v);
    // If any character is left unread, the field falls through to the general reader instead of
    // being cut short.
    if (r.ec == std::errc() && r.ptr == buf + n) {
      out = v;
      return true;
    }
  }
  // Anything else the way a fixed-point field of one decimal is read: a field
  // without a decimal point takes its last digit as the decimal.
  return parse_real_field(field, 1, out);
}

bool CccFile::open(const std::string& path) {
  if (!in_.open(path)) return false;
  // The path is added to checked_ only after check_records returns, because a failed check throws
  // first.
  if (checked_.count(path)) return true;
  check_records();
  checked_.insert(path);
  // The check read the file to its end, so opening it again puts the stream back at the first
  // header.
  return in_.open(path);
}

void CccFile::check_records() {
  CccHeader head;
  std::string_view line;
  while (in_.next(line)) {
    // A blank line where a header would stand ends the records.
    if (blank_line(line)) break;
    parse_header(line, head);
    const std::size_t lines = value_lines(head);
    // skip returns the number of lines it stepped over, so a shortfall means the file ended within
    // the values.
    if (in_.skip(lines) != lines) fail("file ends inside a record");
  }
  // A nonzero result is the number of a non-blank line after the blank one.
  if (const std::size_t extra = first_nonblank_line(in_)) {
    in_.close();
    throw Fatal("*** Error (readfielccc): line " + fmt_free(static_cast<long long>(extra)) + " of file " +
                in_.path() + " follows a blank line after the last record");
  }
}

std::size_t CccFile::value_lines(const CccHeader& head) {
  // This is a rounded-up division by 6: 96 x 48 = 4608 values take 768 lines, and 97 x 48 take
  // 776. A record of 0 values takes no lines.
  return static_cast<std::size_t>((head.nx() * head.ny() + kCccValuesPerLine - 1) / kCccValuesPerLine);
}

void CccFile::fail(const std::string& what) const {
  throw Fatal("*** Error (readfielccc): " + what + " in line " + fmt_free(static_cast<long long>(in_.line_number())) +
              " of file " + in_.path());
}

void CccFile::read_header(CccHeader& head) {
  std::string_view line;
  if (!in_.next(line)) {
    throw Fatal("*** Error (readfielccc): file ends before a record header after line " +
                fmt_free(static_cast<long long>(in_.line_number())) + " of file " + in_.path());
  }
  parse_header(line, head);
}

void CccFile::parse_header(std::string_view line, CccHeader& head) const {
  // The header is read by fixed columns: word 1 in 2-5, word 2 in 6-15, word 3 in 17-20, then
  // words 4 to 8 in fields of ten.
  head.word1 = columns(line, 2, 5);
  head.word3 = columns(line, 17, 20);
  if (!parse_int_field(columns(line, 6, 15), head.word2)) fail("header word 2 is not a number");
  for (int w = 0; w < 5; ++w) {
    // For w = 0 the field is columns 21-30; for w = 4 it is columns 61-70.
    const std::size_t a = 21 + 10 * static_cast<std::size_t>(w);
    if (!parse_int_field(columns(line, a, a + 9), head.word4to8[static_cast<std::size_t>(w)])) {
      fail("header word " + fmt_free(w + 4) + " is not a number");
    }
  }
  // Bounding nx and ny here keeps any record within the 97 x 48 room that read() expects of
  // `values`.
  if (head.nx() < 0 || head.nx() > kCccMaxNx || head.ny() < 0 || head.ny() > kCccMaxNy) {
    fail("record of " + fmt_free(head.nx()) + " x " + fmt_free(head.ny()) +
         " values exceeds 97 x 48");
  }
}

void CccFile::read(CccHeader& head, double* values) {
  read_header(head);
  const int total = head.nx() * head.ny();
  std::string_view line;
  int v = 0;
  // The values fill lines of six, and the record's last line may hold fewer.
  while (v < total) {
    if (!in_.next(line)) fail("file ends inside a record");
    for (int f = 0; f < kCccValuesPerLine && v < total; ++f, ++v) {
      // Field f spans columns 12f + 1 to 12f + 12: f = 0 is 1-12 and f = 5 is 61-72.
      const std::size_t a = static_cast<std::size_t>(f * kCccValueWidth) + 1;
      if (!parse_ccc_value(columns(line, a, a + kCccValueWidth - 1), values[v])) {
        fail("value " + fmt_free(f + 1) + " is not a number");
      }
    }
  }
}

void CccFile::skip(CccHeader& head) {
  // The header is parsed just as in read, so nx and ny give the number of value lines to skip.
  read_header(head);
  const std::size_t lines = value_lines(head);
  if (in_.skip(lines) != lines) fail("file ends inside a record");
}

}  // namespace vantor
