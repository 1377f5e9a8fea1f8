// Tests of choosing the diverging colour map for differences and significance panels.
#include "plot/panel_style.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantor::plot {
namespace {

// Builds a block with the given title and one or two field names, compiles expr over exactly nname
// names so name2 is known only when given, and returns what wants_diverging decides; a compile
// failure is reported with its reason but the answer is still returned.
bool diverging(const std::string& title, const std::string& name, const std::string& expr, const std::string& name2 = "") {
  auto b = std::make_unique<PanelBlock>();
  b->title = title;
  b->nname = name2.empty() ? 1 : 2;
  b->fields[0].name = name;
  b->fields[1].name = name2;
  std::string_view names[2] = {b->fields[0].name.content(), b->fields[1].name.content()};
  std::string why;
  EXPECT_TRUE(b->field.compile(expr, std::span<const std::string_view>(names, static_cast<std::size_t>(b->nname)), why))
      << why;
  return wants_diverging(*b);
}

TEST(PanelStyle, Table) {
  const std::string t = "RUN.   field: X   mon: JAN   lev: 1( 500)";
  EXPECT_FALSE(diverging(t, "TS", "TS"));
  // Subtracting a constant keeps the plain map; only a difference of two fields, as on the next
  // line, is expected to diverge, and their sum is not.
  EXPECT_FALSE(diverging(t, "TS", "TS-273.15"));
  EXPECT_TRUE(diverging(t, "TS", "TS-TSO", "TSO"));
  EXPECT_FALSE(diverging(t, "TS", "TS+TSO", "TSO"));
  // The title alone decides here: a "diff : " prefix, or sig: in place of lev:, marks the panel
  // while the expression stays TS.
  EXPECT_TRUE(diverging("diff : " + t, "TS", "TS"));
  EXPECT_TRUE(diverging("RUN.   field: ZTS   mon: JAN   sig: 5( 500)", "TS", "TS"));
  EXPECT_TRUE(diverging(t, "ZTS", "ZTS"));
  EXPECT_FALSE(diverging(t, "Z500", "Z500"));
  EXPECT_TRUE(diverging(t, "DTS", "DTS"));
  EXPECT_TRUE(diverging(t, "TOCNDIF", "TOCNDIF"));
  EXPECT_TRUE(diverging(t, "DCCCPR", "DCCCPR"));
  EXPECT_FALSE(diverging(t, "DRAIN", "DRAIN"));
}

}  // namespace
}  // namespace vantor::plot
