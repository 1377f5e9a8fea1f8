// Lines of a text held in memory, handed out like a file's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/line_stream.h"

namespace vantor {
namespace {

TEST(LineStreamText, SplitsLinesAndCountsThem) {
  LineStream f;
  f.assign("a\r\nb\n\nlast");
  std::string_view l;
  std::string got;
  while (f.next(l)) got += std::string(l) + "|";
  EXPECT_EQ(got, "a|b||last|");
  EXPECT_EQ(f.line_number(), 4u);
  f.assign("");
  EXPECT_FALSE(f.next(l));
}

}  // namespace
}  // namespace vantor
