// One CRU climatology file: its twelve monthly 720 x 360 maps, each parsed at most once per run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/arrays.h"
#include "text/line_stream.h"

namespace vantor {

inline constexpr int kCruLon = 720;
inline constexpr int kCruLat = 360;
inline constexpr int kCruCells = kCruLon * kCruLat;
inline constexpr int kCruValueWidth = 5;
inline constexpr std::size_t kCruHeaderLines = 2;
inline constexpr std::int32_t kCruMissing = -9999;  // stored value of a cell without data

// The size of the maps of a file: the climatology's 720 x 360 cells; the
// fuzz target reads a few cells a map instead, so that a whole file is
// small enough to mutate.
struct CruLayout {
  int nlon = kCruLon;
  int nlat = kCruLat;
  int cells() const { return nlon * nlat; }
};

// The file holds two header lines, then twelve maps, January first, each of
// 360 lines from the northernmost row to the southernmost, 720 integers of 5
// columns per line (other sizes as its layout says); after the last map only blank lines may follow. The
// files do not change during a run, so each month is parsed once, when it is
// first asked for, and kept; a later request for a later month goes on from
// where the last parse stopped. The first read of a file also counts its
// lines to the end: a file with a line too few or too many is rejected
// whatever month is asked for.
class CruMonthlyFile {
 public:
  explicit CruMonthlyFile(CruLayout layout = {}) : layout_(layout) {}

  // Names the file; months parsed from the file named before are forgotten.
  void set_path(std::string path) {
    path_ = std::move(path);
    parsed_ = 0;
    offset_ = 0;
    line_no_ = 0;
  }
  const std::string& path() const { return path_; }

  // Make months 1..mlast available. Every read problem is a Fatal naming the file.
  void load(int mlast);
  // Month k (1..12, loaded): its stored values (720 x 360) in field order, row 1 southernmost.
  const std::int32_t* month(int k) const { return maps_.data() + static_cast<std::size_t>(k - 1) * cells(); }
  const CruLayout& layout() const { return layout_; }
  int months_loaded() const { return parsed_; }

 private:
  void parse_row(std::string_view line, std::int32_t* row) const;
  [[noreturn]] void ends_early();  // the file ended before its twelfth map was whole
  void check_rest();                 // lines up to the end of the twelfth map, then blank lines only
  std::size_t cells() const { return static_cast<std::size_t>(layout_.cells()); }

  CruLayout layout_;
  std::string path_;
  WorkArray<std::int32_t> maps_;  // 12 maps, made on the first load
  int parsed_ = 0;                  // months parsed so far
  std::uint64_t offset_ = 0;        // where the next month starts in the file
  std::size_t line_no_ = 0;         // lines before it
  LineStream in_;
};

}  // namespace vantor
