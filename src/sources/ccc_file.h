// Records of a CCC monthly file: the 70-column header line and the value lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "text/fixed_text.h"
#include "text/line_stream.h"

namespace vantor {

// Capacity of one record as read: nx up to 97 values per row, ny up to 48 rows.
inline constexpr int kCccMaxNx = 97;
inline constexpr int kCccMaxNy = 48;
inline constexpr int kCccValuesPerLine = 6;
inline constexpr int kCccValueWidth = 12;

// The eight header words: texts 1 and 3, integers 2 and 4 to 8. Word 5 is
// the number of values per row, word 6 the number of rows.
struct CccHeader {
  FixedText<4> word1;
  std::int32_t word2 = 0;
  FixedText<4> word3;
  std::array<std::int32_t, 5> word4to8{};
  int nx() const { return word4to8[1]; }
  int ny() const { return word4to8[2]; }
};

// One CCC file open for reading, record after record. Every read problem is
// a Fatal naming the file and line.
class CccFile {
 public:
  // False when the file cannot be opened. The file is first read through to
  // its end: it must hold whole records (a header line, then the lines of its
  // nx * ny values), and after the last record blank lines only. A file that
  // ends inside a record, or a line where a header should stand that is no
  // header, is a Fatal naming the line. Files do not change during a run: a
  // file found whole is not read through again when it is opened again.
  bool open(const std::string& path);
  void close() { in_.close(); }

  // Read the next record's header into `head` and its nx * ny values into
  // `values` (row after row, nx values per row; room for 97 x 48).
  void read(CccHeader& head, double* values);
  // Read the next record's header into `head` and step over its values.
  void skip(CccHeader& head);

 private:
  void check_records();
  void read_header(CccHeader& head);
  void parse_header(std::string_view line, CccHeader& head) const;
  static std::size_t value_lines(const CccHeader& head);  // lines of a record's values
  [[noreturn]] void fail(const std::string& what) const;

  LineStream in_;
  std::unordered_set<std::string> checked_;  // files found whole
};

// One value field of 12 columns: exponent form as written, or without an
// exponent and decimal point its digits divided by 10. False when it is not a number.
bool parse_ccc_value(std::string_view field, double& out);

}  // namespace vantor
