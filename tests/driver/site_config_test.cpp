// The built-in catalogue, the ensemble table and the site file.
#include <gtest/gtest.h>

#include <string>

#include "driver/run_catalogue.h"
#include "driver/site_config.h"
#include "text/fatal.h"

namespace vantor {
namespace {

TEST(Catalogue, BuiltInValues) {
  RunCatalogue cat;
  // Empty site text leaves the built-in values. The third argument is the directory that the
  // converter path is built from.
  configure_catalogue(cat, "", "/opt/vantor");
  EXPECT_EQ(cat.slot(1).content(), "./Runpres/PRES012");
  EXPECT_EQ(cat.slot(2).content(), "./Runpres/PRES013");
  EXPECT_EQ(cat.slot(11).content(), "./Runpres/PRES012SRF");
  EXPECT_EQ(cat.slot(12).content(), "./Runpres/PRES013SRF");
  EXPECT_TRUE(cat.slot(3).blank());
  // By default IFILIN holds -2 and -12, then zeros.
  const std::array<std::int32_t, 10> want{-2, -12, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(cat.IFILIN, want);
  EXPECT_EQ(cat.LSTDEV, 0);
  EXPECT_TRUE(on(cat.LMONTHS));
  EXPECT_FALSE(on(cat.LJANJUL));
  EXPECT_FALSE(on(cat.LSEAS3));
  EXPECT_TRUE(cat.CRUNTAG.blank());
  EXPECT_EQ(cat.site.converter(), "/opt/vantor/hist2cdf");
}

TEST(Catalogue, SiteFileSettings) {
  RunCatalogue cat;
  // Comment and blank lines are skipped, and spaces around keys and values are trimmed. slot.N
  // sets a path, and switches take on or off.
  configure_catalogue(cat,
                      "# sample site\n\n run_dir = /data/runs \nslot.25 = /x/run25\nslot.1=/y/one\n"
                      "lseas3 = on\nlmonths=off\nruntag = v1\nconverter_dir = /bin\n",
                      "/opt/vantor");
  EXPECT_EQ(cat.slot(1).content(), "/y/one");
  // slot 11 is not named, so it is built from run_dir. slot.1 overrides the path that would have
  // been built for slot 1.
  EXPECT_EQ(cat.slot(11).content(), "/data/runs/Runpres/PRES012SRF");  // built from the run directory
  EXPECT_EQ(cat.slot(25).content(), "/x/run25");
  // Setting slot.25 puts -25 into the third IFILIN entry, after the built-in -2 and -12.
  EXPECT_EQ(cat.IFILIN[2], -25);
  EXPECT_TRUE(on(cat.LSEAS3));
  EXPECT_FALSE(on(cat.LMONTHS));
  EXPECT_EQ(cat.CRUNTAG.content(), "v1");
  // converter_dir replaces the directory passed as the third argument.
  EXPECT_EQ(cat.site.converter(), "/bin/hist2cdf");
}

TEST(Catalogue, BadSiteLinesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* needle;
  } cases[] = {
      {"colour = red\n", "vantor.site line 1: unknown key 'colour'"},
      {"\n\nrun_dir\n", "vantor.site line 3"},
      {"slot.0 = /x\n", "slot number"},
      {"slot.101 = /x\n", "slot number"},
      {"slot.x = /x\n", "slot number"},
      {"lseas3 = yes\n", "on or off"},
      {"runtag = toolongtag\n", "runtag"},
  };
  for (const auto& c : cases) {
    RunCatalogue cat;
    try {
      configure_catalogue(cat, c.text, ".");
      ADD_FAILURE() << c.text;
    } catch (const Fatal& f) {
      EXPECT_NE(f.joined().find(c.needle), std::string::npos) << f.joined();
    }
  }
}

}  // namespace
}  // namespace vantor
