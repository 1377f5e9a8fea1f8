// readdata: one observed map from a fixed-column text file, checked against
// the label and grid size the caller expects.
#pragma once

#include <span>
#include <string_view>

#include "text/fixed_columns.h"
#include "text/line_stream.h"

namespace vantor {

// Status codes shown after "Iostat code" in the read-error message.
inline constexpr int kReadEnd = -1;       // the file ended before the record
inline constexpr int kReadBadValue = 1;   // a number field that is not a number

// Rows hold one character per value (codes 0..35) when iform is 1, else
// numbers in 5-column fields.
inline constexpr int kCharacterForm = 1;

// The map a caller expects: the label its header must carry, the name of the
// data in messages, its grid and the form of its rows.
struct ObservedMapRequest {
  std::string_view ckey;
  std::string_view clabel;
  int nlon;
  int nlat;
  int iform;
};

// Read one map from `file`, positioned at the start of the file, into
// amap (nlon * nlat values, longitude fastest, rows south to north; a
// shorter amap is a Fatal).
//
// Layout: a header (label in columns 1-8, longitude and latitude counts in
// columns 9-16 and 17-24), three lines skipped, then one record per row from
// the northernmost row down; from column 9 a record holds the values of
// longitudes nlon/2+1..nlon followed by those of 1..nlon/2.
//
// Writes " Reading <clabel> data file  " on standard output first. A header
// that does not match ckey, nlon and nlat, a bad character, a bad number, a
// file that ends early or a line that is not blank after the last row is a
// Fatal carrying the message lines. The map is the whole file: `file` is read
// to its end.
void readdata(LineStream& file, const ObservedMapRequest& want, std::span<double> amap);

// The code of one map character: blank 0, digits 0..9, letters 10..35 in
// either case; -1 for any other character.
int map_code(char c);

}  // namespace vantor
