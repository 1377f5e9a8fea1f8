#include "core/missing_flags.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantor {
namespace {

TEST(MissingFlags, EachSourceFlagsOnlyItsOwnFields) {
  struct Case {
    const char* name;
    double v;
    bool missing;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"CRU_TOBS", -200.0, true},  {"CRU_TOBS ", -200.0, true},  {"CRUPREC", -200.0, true},
      {"T_CRUCD ", -200.0, false},  // a history field, not the climatology reader
      {"PRECIPI ", 999.0, true},   {"PRECIP  ", 999.0, false},   {"TS      ", -200.0, false},
      {"PRECIPI", -200.0, false},   {"CRU_TOBS", 999.0, false},   {"TS", -1.0e20, true},
      {"CRU_TOBS", -1.0e20, true},  {"TS", inf, true},            {"TS", -199.99999, false},
      {"TS", 0.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_missing_value(c.name, c.v), c.missing) << c.name << " " << c.v;
  }
  EXPECT_EQ(source_missing_flag("CRU_TOBS"), kCruFlag);
  EXPECT_EQ(source_missing_flag("PRECIPI "), kPrecipiFlag);
  EXPECT_FALSE(source_missing_flag("TS2").has_value());
}

}  // namespace
}  // namespace vantor
