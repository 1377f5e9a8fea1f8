// Tests of LineStream, the chunked line reader under the CCC, CRU and storm-filter readers.
#include "text/line_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantor {
namespace {

std::vector<std::string> all_lines(LineStream& in) {
  std::vector<std::string> out;
  std::string_view line;
  while (in.next(line)) out.emplace_back(line);
  return out;
}

TEST(LineStream, LineEndingsLongLinesOffsetsAndSkips) {
  test::TempDir dir;
  const std::string path = dir.file("lines.txt");
  const std::string longline(3 << 20, 'x');  // longer than the reader's buffer
  std::ofstream(path, std::ios::binary) << "one\r\n\ntwo\n" << longline << "\nlast without newline";

  LineStream in;
  ASSERT_TRUE(in.open(path));
  EXPECT_EQ(all_lines(in), (std::vector<std::string>{"one", "", "two", longline, "last without newline"}));
  EXPECT_EQ(in.line_number(), 5u);

  // Resume after line 3 at the byte offset where it ended.
  ASSERT_TRUE(in.open(path));
  EXPECT_EQ(in.skip(3), 3u);
  const auto offset = in.offset();
  EXPECT_EQ(offset, 10u);  // "one\r\n", "\n", "two\n"
  ASSERT_TRUE(in.open(path, offset, 3));
  std::string_view line;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line.size(), longline.size());
  EXPECT_EQ(in.line_number(), 4u);
  EXPECT_EQ(in.skip(5), 1u);
  EXPECT_FALSE(in.next(line));

  std::ofstream(path, std::ios::binary) << "";
  ASSERT_TRUE(in.open(path));
  EXPECT_FALSE(in.next(line));
  EXPECT_FALSE(in.open(dir.file("none.txt")));
}

}  // namespace
}  // namespace vantor
