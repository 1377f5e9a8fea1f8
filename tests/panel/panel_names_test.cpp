// The field and expression names the plot file uses.
#include "panel/panel_names.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

// Each input is cleaned into a Name8 already holding "OLD"; underscores are dropped, and an empty
// or all-underscore name becomes one blank, so the old content never survives.
TEST(PanelNames, FieldNamesKeepLettersAndDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"TS", "TS"}, {"TS2_MAX", "TS2MAX"}, {"CRU_TOBS", "CRUTOBS"}, {"D_TS", "DTS"}, {"_", " "}, {"", " "}};
  for (auto [in, out] : cases) {
    Name8 z;
    z = "OLD";
    plot_field_name(Name8(in).view(), z);
    EXPECT_EQ(z.content(), out) << in;
  }
}

// Operators, digits and the decimal point stay while spaces, quotes, semicolons, colons and
// exclamation marks go; an all-blank expression leaves one blank.
TEST(PanelNames, ExpressionsKeepOperators) {
  const std::pair<const char*, const char*> cases[] = {
      {"TS - TSO", "TS-TSO"},
      {"(A+B)*2.5/C%D,E=F", "(A+B)*2.5/C%D,E=F"},
      {"TS2_MAX - 273.16", "TS2MAX-273.16"},
      {"A'B\"C;D:E!F", "ABCDEF"},
      {"   ", " "},
  };
  for (auto [in, out] : cases) {
    Expr200 z;
    plot_expression(Expr200(in).view(), z);
    EXPECT_EQ(z.content(), out) << in;
  }
}

}  // namespace
}  // namespace vantor
