// The built-in catalogue, the ensemble table and the site file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/run_catalogue.h"
#include "core/site_config.h"
#include "text/fatal.h"

namespace vantor {
namespace {

TEST(Catalogue, BuiltInValues) {
  RunCatalogue cat;
  configure_catalogue(cat, "", "/opt/vantor");
  EXPECT_EQ(cat.slot(1).content(), "./Runpres/PRES012");
  EXPECT_EQ(cat.slot(2).content(), "./Runpres/PRES013");
  EXPECT_EQ(cat.slot(11).content(), "./Runpres/PRES012SRF");
  EXPECT_EQ(cat.slot(12).content(), "./Runpres/PRES013SRF");
  EXPECT_TRUE(cat.slot(3).blank());
  const std::array<std::int32_t, 10> want{-2, -12, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(cat.IFILIN, want);
  EXPECT_TRUE(on(cat.LMONTHS));
  EXPECT_FALSE(on(cat.LJANJUL));
  EXPECT_FALSE(on(cat.LSEAS3));
  EXPECT_TRUE(cat.CRUNTAG.blank());
  EXPECT_EQ(cat.site.converter(), "/opt/vantor/hist2cdf");
}

TEST(Catalogue, ASlotThatNamesItsFilesByAPatternCountsInItsEnsembleGroup) {
  RunCatalogue cat;
  configure_catalogue(cat, "slot.21 = /x/run21\n", "/opt/vantor");
  ASSERT_EQ(cat.IFILIN[2], -21);
  cat.run_options(24).files = "/cmip/tas_*.nc";
  build_ifilin(cat);
  EXPECT_EQ(cat.IFILIN[2], -24);
  cat.run_options(24).files.clear();
  build_ifilin(cat);
  EXPECT_EQ(cat.IFILIN[2], -21);
}

TEST(Catalogue, SiteFileSettings) {
  RunCatalogue cat;
  configure_catalogue(cat,
                      "# sample site\n\n run_dir = /data/runs \nslot.25 = /x/run25\nslot.1=/y/one\n"
                      "lseas3 = on\nlmonths=off\nruntag = v1\nconverter_dir = /bin\n",
                      "/opt/vantor");
  EXPECT_EQ(cat.slot(1).content(), "/y/one");
  EXPECT_EQ(cat.slot(11).content(), "/data/runs/Runpres/PRES012SRF");  // built from the run directory
  EXPECT_EQ(cat.slot(25).content(), "/x/run25");
  EXPECT_EQ(cat.IFILIN[2], -25);
  EXPECT_TRUE(on(cat.LSEAS3));
  EXPECT_FALSE(on(cat.LMONTHS));
  EXPECT_EQ(cat.CRUNTAG.content(), "v1");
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

// The message of the Fatal that applying `text` throws, or "" when it applies.
std::string site_error(const std::string& text, const std::string& converter_dir = "/opt/vantor") {
  RunCatalogue cat;
  try {
    configure_catalogue(cat, text, converter_dir);
  } catch (const Fatal& f) {
    return f.joined();
  }
  return "";
}

// Keys and values of the file that a message quotes are cut and escaped.
TEST(Catalogue, QuotedSiteTextIsCutAndEscaped) {
  EXPECT_EQ(site_error("lseas3 = \x1b[2Jyes\n"),
            " *** Error: vantor.site line 1: switch lseas3 must be on or off, not '\\x1b[2Jyes'\n");
  EXPECT_EQ(site_error("colour\x07 = red\n"), " *** Error: vantor.site line 1: unknown key 'colour\\x07'\n");
  const std::string key = "slot.3.x" + std::string(1 << 20, 'y');
  EXPECT_EQ(site_error(key + " = 1\n"), " *** Error: vantor.site line 1: unknown key '" + key.substr(0, 200) + "...'\n");
}

// A key given twice is fatal on its second line, naming both lines, whether
// the values agree or not and however the key is spelt.
TEST(Catalogue, AKeyGivenTwiceNamesBothLines) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"slot files", "slot.3.files = /a/*.nc\nlseas3 = on\n\nslot.3.files = /b/*.nc\n",
       " *** Error: vantor.site line 4: slot.3.files is given twice: on line 1 and on line 4"},
      {"slot years, same value", "slot.3.years = 1981-2010\nslot.3.years = 1981-2010\n",
       " *** Error: vantor.site line 2: slot.3.years is given twice: on line 1 and on line 2"},
      {"field mapping in either case", "# maps\nmap.TS2 = tas\nmap.ts2 = ts\n",
       " *** Error: vantor.site line 3: map.ts2 is given twice: on line 2 and on line 3"},
      {"slot by another spelling of its number", "slot.3 = /x/one\nslot.03 = /x/two\n",
       " *** Error: vantor.site line 2: slot.03 is given twice: on line 1 and on line 2"},
      {"a run's own mapping", "slot.7.map.ps = ps\nslot.7.map.PS = psl # again\n",
       " *** Error: vantor.site line 2: slot.7.map.PS is given twice: on line 1 and on line 2"},
      {"switch", "lseas3 = on\nlseas3 = off\n",
       " *** Error: vantor.site line 2: lseas3 is given twice: on line 1 and on line 2"},
      {"directory", "run_dir = /a\n  run_dir   =   /a   \n",
       " *** Error: vantor.site line 2: run_dir is given twice: on line 1 and on line 2"},
      {"empty slot path", "slot.5 =\nslot.5 =\n",
       " *** Error: vantor.site line 2: slot.5 is given twice: on line 1 and on line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(site_error(c.text), std::string(c.message) + "\n");
  }
  // Keys that only look alike are different settings.
  EXPECT_EQ(site_error("slot.3 = /x/one\nslot.3.years = 1981-2010\nslot.13 = /x/two\nslot.3.map.TS2 = tas\n"
                       "map.TS2 = ts\nslot.4.map.TS2 = tas\n"),
            "");
}

TEST(Catalogue, TrailingCommentsAndHashesInsideValues) {
  RunCatalogue cat;
  configure_catalogue(cat,
                      "   # an indented comment line\n"
                      "lseas3 = on   # season means\n"
                      "ljanjul = on\t# after a tab\n"
                      "slot.3 = /data/run#2\n"
                      "slot.4 = /data/run#2 #the run of 4\n"
                      "runtag = v#1\n"
                      "run_dir = /data/runs#\n",
                      ".");
  EXPECT_TRUE(on(cat.LSEAS3));
  EXPECT_TRUE(on(cat.LJANJUL));
  EXPECT_EQ(cat.slot(3).content(), "/data/run#2");
  EXPECT_EQ(cat.slot(4).content(), "/data/run#2");
  EXPECT_EQ(cat.CRUNTAG.content(), "v#1");
  EXPECT_EQ(cat.slot(1).content(), "/data/runs#/Runpres/PRES012");
  // A comment does not hide a bad value in front of it.
  EXPECT_NE(site_error("lseas3 = yes # no\n").find("line 1: switch lseas3 must be on or off, not 'yes'"),
            std::string::npos);
  EXPECT_NE(site_error("run_dir # = /x\n").find("line 1: expected 'key = value'"), std::string::npos);
}

// What the site file says of a run besides its path, and the names it maps.
TEST(Catalogue, RunOptionsAndNamesAreSetAsWritten) {
  RunCatalogue cat;
  configure_catalogue(cat,
                      "map.ts2 = tas\n"
                      "map.PRECIP = pr   # every run\n"
                      "slot.3 = /data/cmip/one\n"
                      "slot.3.years = 1981-2010\n"
                      "slot.3.mask = /data/cmip/sftlf.nc\n"
                      "slot.3.map.Ts2 = tas_adjusted\n"
                      "slot.3.map.ps = ps\n"
                      "slot.25.files = cmip/*_historical_*.nc\n"
                      "slot.25.years = -5 - 10\n"
                      "slot.1.files = /abs/*.nc\n",
                      ".");
  const NameMap site{{"PRECIP", "pr"}, {"TS2", "tas"}};
  EXPECT_EQ(cat.names, site);
  const RunOptions& three = cat.run_options(3);
  EXPECT_EQ(cat.slot(3).content(), "/data/cmip/one");
  EXPECT_EQ(three.files, "");
  EXPECT_EQ(three.years, (std::pair<int, int>{1981, 2010}));
  EXPECT_EQ(three.mask, "/data/cmip/sftlf.nc");
  const NameMap mine{{"PS", "ps"}, {"TS2", "tas_adjusted"}};
  EXPECT_EQ(three.names, mine);
  // A slot of files alone has no path, not even a built-in one, and fills its group.
  EXPECT_TRUE(cat.slot(25).blank());
  EXPECT_EQ(cat.run_options(25).files, "cmip/*_historical_*.nc");
  EXPECT_EQ(cat.run_options(25).years, (std::pair<int, int>{-5, 10}));
  EXPECT_EQ(cat.IFILIN[2], -25);
  EXPECT_TRUE(cat.slot(1).blank());
  EXPECT_EQ(cat.run_options(1).files, "/abs/*.nc");
  EXPECT_EQ(cat.IFILIN[0], -3);
  // Slots the file says nothing else of keep none; a new site file starts afresh.
  EXPECT_EQ(cat.run_options(2).files, "");
  EXPECT_FALSE(cat.run_options(2).years);
  EXPECT_TRUE(cat.run_options(2).names.empty());
  configure_catalogue(cat, "slot.4 = /x\n", ".");
  EXPECT_TRUE(cat.names.empty());
  EXPECT_TRUE(cat.run_options(3).names.empty());
  EXPECT_EQ(cat.run_options(25).files, "");
  EXPECT_EQ(cat.slot(1).content(), "./Runpres/PRES012");
  // One year is a window of its own; an empty path beside files gives no path.
  configure_catalogue(cat, "slot.5.years = 2000-2000\nslot.5 =\nslot.5.files = a*.nc\n", ".");
  EXPECT_EQ(cat.run_options(5).years, (std::pair<int, int>{2000, 2000}));
  EXPECT_TRUE(cat.slot(5).blank());
}

TEST(Catalogue, BadRunOptionsNameTheLine) {
  struct Case {
    std::string text;
    std::string message;  // the whole message
  } cases[] = {
      {"slot.101.files = a*.nc\n", "slot number must be 1 to 100 in 'slot.101.files'"},
      {"slot.0.map.TS = ts\n", "slot number must be 1 to 100 in 'slot.0.map.TS'"},
      {"slot..files = a\n", "slot number must be 1 to 100 in 'slot..files'"},
      {"slot.x.years = 1-2\n", "slot number must be 1 to 100 in 'slot.x.years'"},
      {"slot.3.colour = red\n", "unknown key 'slot.3.colour'"},
      {"\nslot.3.files =\n", "slot.3.files is empty"},
      {"slot.3.mask = # none\n", "slot.3.mask is empty"},
      {"slot.3.years =\n", "slot.3.years is empty"},
      {"slot.3.years = 2010-1981\n", "slot.3.years must be two whole years Y1-Y2 with Y1 <= Y2, not '2010-1981'"},
      {"slot.3.years = 1981\n", "slot.3.years must be two whole years Y1-Y2 with Y1 <= Y2, not '1981'"},
      {"slot.3.years = 1981.5-2010\n", "slot.3.years must be two whole years Y1-Y2 with Y1 <= Y2, not '1981.5-2010'"},
      {"slot.3.years = a-b\n", "slot.3.years must be two whole years Y1-Y2 with Y1 <= Y2, not 'a-b'"},
      {"slot.3.years = 1981-\n", "slot.3.years must be two whole years Y1-Y2 with Y1 <= Y2, not '1981-'"},
      {"map.TS2 =\n", "map.TS2 is empty: name the file's variable"},
      {"slot.7.map.TS2 =\n", "slot.7.map.TS2 is empty: name the file's variable"},
      {"map. = tas\n", "'map.' names no field: write map.NAME = VARIABLE"},
      {"slot.7.map. = tas\n", "'slot.7.map.' names no field: write map.NAME = VARIABLE"},
      {"map.TOOLONGNAME = x\n", "field name TOOLONGNAME in 'map.TOOLONGNAME' has more than 8 characters"},
      {"slot.4 = /x\n\nslot.4.files = a*.nc\n", "slot 4 has both a path and files; give one"},
      {"slot.4.files = a*.nc\nslot.4 = /x\n", "slot 4 has both a path and files; give one"},
  };
  for (const auto& c : cases) {
    // The line is the last line of the case that has text.
    std::size_t line = 0, no = 0;
    std::istringstream in(c.text);
    for (std::string l; std::getline(in, l);) {
      ++no;
      if (!l.empty()) line = no;
    }
    EXPECT_EQ(site_error(c.text), " *** Error: vantor.site line " + std::to_string(line) + ": " + c.message + "\n")
        << c.text;
  }
}

// Paths are directory + "/" + tail: an empty directory would move every file
// of its key below the root, so it is refused, naming the key and the line.
TEST(Catalogue, EmptyDirectoriesAreRefused) {
  const std::string why = " is empty: an empty directory would put its files below / (write . for the working directory)\n";
  for (const char* key : {"run_dir", "converter_dir", "stormfilter_dir", "data_dir", "climatology_dir"}) {
    for (const char* value : {"", "   ", "\t# no directory yet"}) {
      const std::string text = "# site\nlseas3 = on\n" + std::string(key) + " =" + value + "\n";
      EXPECT_EQ(site_error(text), " *** Error: vantor.site line 3: " + std::string(key) + why) << text;
    }
    // The working directory is still named by "."; the built-in default needs no line.
    EXPECT_EQ(site_error(std::string(key) + " = .\n"), "") << key;
  }
  // An empty slot path still empties the slot.
  RunCatalogue cat;
  configure_catalogue(cat, "slot.2 =\n", ".");
  EXPECT_TRUE(cat.slot(2).blank());
  EXPECT_EQ(cat.IFILIN[0], -1);
}

// The fenced example of the README's site-file section.
std::string readme_site_example() {
  std::ifstream in(VANTOR_SOURCE_DIR "/README.md");
  std::string line, text;
  bool section = false, inside = false;
  while (std::getline(in, line)) {
    if (!section) {
      section = line.rfind("## The site file", 0) == 0;
    } else if (line.rfind("```", 0) == 0) {
      if (inside) return text;
      inside = true;
    } else if (inside) {
      text += line + "\n";
    } else if (line.rfind("## ", 0) == 0) {
      break;
    }
  }
  return "";
}

// The site files of the examples apply as they are: no key in them twice.
TEST(Catalogue, TheExampleSiteFilesApply) {
  for (const char* name : {"cmip.site", "real.site"}) {
    std::ifstream in(std::string(VANTOR_SOURCE_DIR "/examples/") + name);
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(site_error(text.str()), "") << name;
  }
}

TEST(Catalogue, TheReadmeExampleAppliesAsPrinted) {
  const std::string text = readme_site_example();
  ASSERT_NE(text, "") << "no fenced example in the site-file section of README.md";
  RunCatalogue cat;
  try {
    configure_catalogue(cat, text, "/usr/local/bin");
  } catch (const Fatal& f) {
    FAIL() << f.joined() << text;
  }
  EXPECT_EQ(cat.slot(1).content(), "/data/runs/Runpres/PRES012");
  EXPECT_EQ(cat.slot(12).content(), "/data/runs/Runpres/PRES013SRF");
  EXPECT_EQ(cat.slot(3).content(), "/data/runs/exp3/hist");
  EXPECT_EQ(cat.IFILIN[0], -3);
  EXPECT_EQ(cat.site.converter(), "/opt/vantor/bin/hist2cdf");
  EXPECT_EQ(cat.site.stormfilter_dir, "/data/storm");
  EXPECT_EQ(cat.site.climatology_dir, "/data/clim");
  EXPECT_FALSE(on(cat.LSEAS3));
  EXPECT_TRUE(on(cat.LMONTHS));
  EXPECT_EQ(cat.CRUNTAG.content(), "v1");
}

// Every path built from a setting holds at most 240 characters: one more is
// refused with the key and the line, never cut.
TEST(Catalogue, OverLongPathsAreRefusedNeverCut) {
  const auto dir = [](std::size_t n) { return "/" + std::string(n - 1, 'd'); };
  struct Case {
    std::string text;
    std::string needle;  // "" when the file applies
  } cases[] = {
      // run_dir + "/Runpres/PRES012" fills slot 1 exactly; slot 11 adds "SRF".
      {"run_dir = " + dir(224) + "\n",
       "vantor.site line 1: run_dir makes the path of slot 11 (run_dir + /Runpres/PRES012SRF) 243 characters long, "
       "more than the 240 a path can hold"},
      {"run_dir = " + dir(225) + "\n", "line 1: run_dir makes the path of slot 1 (run_dir + /Runpres/PRES012) 241"},
      {"run_dir = " + dir(221) + "\n", ""},
      {"run_dir = " + dir(224) + "\nslot.11 = /a\nslot.12 = /b\n", ""},
      {"\nslot.25 = " + dir(241) + "\n", "vantor.site line 2: the path of slot 25 is 241 characters long, more than the 240"},
      {"slot.25 = " + dir(240) + "\n", ""},
      {"converter_dir = " + dir(232) + "\n",
       "line 1: converter_dir makes the converter path (converter_dir + /hist2cdf) 241 characters long"},
      {"converter_dir = " + dir(231) + "\n", ""},
      {"stormfilter_dir = " + dir(208) + "\n",
       "line 1: stormfilter_dir makes the storm-filter file (stormfilter_dir + /Run34m2a/stormfilt.34m2a.djf.dat) 241"},
      {"stormfilter_dir = " + dir(207) + "\n", ""},
      {"data_dir = " + dir(213) + "\n", "line 1: data_dir makes the basin map file (data_dir + /Datafiles/V2/data_basin_T31) 241"},
      {"data_dir = " + dir(212) + "\n", ""},
      {"climatology_dir = " + dir(224) + "\n",
       "line 1: climatology_dir makes the climatology file (climatology_dir + /Cru/ctmp8190.dat) 241"},
      {"climatology_dir = " + dir(223) + "\n", ""},
  };
  for (const auto& c : cases) {
    const std::string err = site_error(c.text);
    if (c.needle.empty()) {
      EXPECT_EQ(err, "") << c.text;
    } else {
      EXPECT_NE(err.find(c.needle), std::string::npos) << err;
    }
  }
  // A fitting run_dir fills slot 11 to the last character.
  RunCatalogue cat;
  configure_catalogue(cat, "run_dir = " + dir(221) + "\n", ".");
  EXPECT_EQ(cat.slot(11).content(), dir(221) + "/Runpres/PRES012SRF");
}

TEST(Catalogue, OverLongDefaultsAreRefusedToo) {
  // The converter beside a program installed in a very deep directory.
  const std::string deep = "/" + std::string(235, 'p');
  EXPECT_EQ(site_error("", deep),
            " *** Error: the converter path " + deep +
                "/hist2cdf is 245 characters long, more than the 240 a path can hold; set converter_dir in vantor.site "
                "to a shorter directory\n");
  EXPECT_EQ(site_error("converter_dir = /opt\n", deep), "");
  // Building the catalogue without the site file still never cuts a path.
  RunCatalogue cat;
  SiteConfig site;
  site.run_dir = "/" + std::string(223, 'r');
  try {
    init_catalogue(cat, site);
    ADD_FAILURE() << "a 243-character slot 11 was accepted";
  } catch (const Fatal& f) {
    EXPECT_NE(f.joined().find("the path of slot 11 would be 243 characters long"), std::string::npos) << f.joined();
  }
  init_catalogue(cat, site, {{11, "/a"}, {12, "/b"}});  // the built-in 11 and 12 are never built
  EXPECT_EQ(cat.slot(1).content(), site.run_dir + "/Runpres/PRES012");
  EXPECT_EQ(cat.slot(11).content(), "/a");
  EXPECT_THROW(init_catalogue(cat, SiteConfig{}, {{30, std::string(241, 'x')}}), Fatal);
}

}  // namespace
}  // namespace vantor
