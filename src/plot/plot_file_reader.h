// Reading the plot file data_gcm block by block, checking every line's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plot/panel_block.h"
#include "text/line_stream.h"

namespace vantor::plot {

// Reads panel blocks (six header lines, three or more lines per field, nine
// closing lines) up to the line "end". Anything that does not follow the
// layout ends the run with one message naming the file and the line.
class PlotFileReader {
 public:
  // Open `path`, either at its start or at the byte offset of a block found
  // earlier (`line_no` lines lie before it). Fatal when it cannot be read.
  void open(const std::string& path, std::uint64_t offset = 0, std::size_t line_no = 0);

  // Read the next block into `b`. Returns false at the line "end". Blank
  // lines between blocks are passed over; the end of the file before "end"
  // is an error, and nothing after "end" is read.
  bool next(PanelBlock& b);

  // Where the block last read by next() starts: its byte offset and the
  // number of lines before it.
  std::uint64_t block_offset() const { return block_offset_; }
  std::size_t block_line_before() const { return block_line_before_; }

  const std::string& path() const { return path_; }

  // The message for a fault at line `line` of this file.
  [[noreturn]] void fail(std::size_t line, const std::string& what) const;

 private:
  // The next line, or a Fatal saying what was expected instead of the end of the file.
  std::string_view line(const char* expected);

  void read_title(PanelBlock& b, std::string_view l);
  void read_subtitles(PanelBlock& b);
  void read_layout(PanelBlock& b);
  void read_contours(PanelBlock& b);
  void read_field(PanelBlock& b, PlotField& f);
  void read_plotted(PanelBlock& b);
  void read_zonal_axis(PanelBlock& b);
  void read_zonal_rows(PanelBlock& b, const char* heading, std::array<double, kMaxRows>& out);

  LineStream in_;
  std::string path_;
  std::uint64_t block_offset_ = 0;
  std::size_t block_line_before_ = 0;
};

}  // namespace vantor::plot
