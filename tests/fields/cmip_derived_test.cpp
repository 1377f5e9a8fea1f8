// A field the program derives (PRECIP = PRECL + PRECC) is read as it is from a
// run read by its coordinates whose file holds it; every other run derives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue_fixture.h"
#include "fields/field_catalogue.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "support/cmip_file.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "support/read_value.h"

namespace vantor::testing {
namespace {

class DerivedOnCmipRuns : public ::testing::Test {
 protected:
  double read(const char* name, int run) {
    test::read_into(fc, {Name8(name), 0, run, 1}, out->data(), imap, cunits, nlon, nlat, source);
    return (*out)[100];
  }
  static test::CmipVariable flux(const char* name, double kg_m2_s) {
    return {name, "kg m-2 s-1", [kg_m2_s](int, int) { return kg_m2_s; }};
  }

  vantor::test::TempDir dir;
  RunCatalogue cat;
  OverlayMap map;
  HistoryReader reader{cat, map};
  TextFile summary;
  FieldCatalogue fc{cat, reader, summary};
  std::unique_ptr<Field> out = std::make_unique<Field>();
  LandMask imap{};
  Units30 cunits;
  int nlon = 0, nlat = 0;
  SourceDescription source;
};

TEST_F(DerivedOnCmipRuns, TheFilesOwnVariableComesBeforeTheFormula) {
  const double day = 86400.0;
  const struct {
    int slot;
    std::vector<test::CmipVariable> vars;
    NameMap names;  // the run's own map
    double want;    // PRECIP in mm/day
  } runs[] = {
      {1, {flux("pr", 2e-5)}, {}, 2e-5 * day},                                            // the CMIP name
      {2, {flux("pr", 2e-5), flux("PRECL", 1e-5), flux("PRECC", 1e-5)}, {}, 2e-5 * day},  // read before the sum
      {3, {flux("PRECL", 1e-5), flux("PRECC", 0.5e-5)}, {}, 1.5e-5 * day},                // no such variable: the sum
      {4, {flux("precip", 3e-5)}, {}, 3e-5 * day},                                        // in other letter case
      {5, {flux("rain", 4e-5), flux("pr", 1e-5)}, {{"PRECIP", "rain"}}, 4e-5 * day},      // mapped
  };
  for (const auto& r : runs) {
    cat.slot(r.slot) = dir.file("cmip" + std::to_string(r.slot));
    cat.run_options(r.slot).names = r.names;
    test::write_cmip_file(cat.slot(r.slot).str() + ".nc", r.vars);
  }
  for (const auto& r : runs) {
    EXPECT_NEAR(read("PRECIP", r.slot), r.want, 1e-9) << "slot " << r.slot;
    EXPECT_TRUE(cunits == "mm/day") << cunits.view();
  }
  // Precipitation minus evaporation takes the same precipitation (evspsbl for AVAP).
  cat.slot(6) = dir.file("cmip6");
  test::write_cmip_file(cat.slot(6).str() + ".nc", {flux("pr", 3e-5), flux("evspsbl", 1e-5)});
  EXPECT_NEAR(read("PME", 6), 2e-5 * day, 1e-9);
}

// A formula whose input is the variable of its own name runs all the same:
// ICEH is the thickness only where the ice cover is 0.1 or more.
TEST_F(DerivedOnCmipRuns, AFormulaOfItsOwnVariableStillRuns) {
  cat.slot(1) = dir.file("ice");
  test::write_cmip_file(cat.slot(1).str() + ".nc",
                        {{"ICEH", "m", [](int, int) { return 2.0; }},
                         {"ICEF", "1", [](int i, int) { return i < 48 ? 0.5 : 0.0; }}});
  read("ICEH", 1);
  EXPECT_EQ((*out)[10], 2.0);
  EXPECT_EQ((*out)[70], -0.5);
}

// A run in the model's own form derives PRECIP even when its file has a
// variable of that name, and asking leaves its mask as its own reads set it.
TEST_F(DerivedOnCmipRuns, TheModelsOwnFilesStillDerive) {
  cat.slot(1) = dir.file("own");
  vantor::test::HistoryDesc h;
  h.vars.push_back({"LMASK", std::nullopt, [](int i, int, int, int) { return i < 10 ? 1.0 : 0.0; }});
  h.vars.push_back({"PRECL", "m/s", [](int, int, int, int) { return 1e-8; }});
  h.vars.push_back({"PRECC", "m/s", [](int, int, int, int) { return 2e-8; }});
  h.vars.push_back({"PRECIP", "m/s", [](int, int, int, int) { return 9e-8; }});
  vantor::test::write_history(cat.slot(1).str() + ".nc", h);
  EXPECT_NEAR(read("PRECIP", 1), 3e-8 * 86400000.0, 1e-6);  // stored as floats; not 9e-8
  EXPECT_FALSE(reader.holds(Name8("PRECIP"), 1));
  // A slot that is empty or must be converted first is not opened to ask.
  LandMask before = imap;
  EXPECT_FALSE(reader.holds(Name8("PRECIP"), 7));
  cat.slot(8) = dir.file("not_converted_yet");
  EXPECT_FALSE(reader.holds(Name8("PRECIP"), 8));
  EXPECT_EQ(imap, before);
}

}  // namespace
}  // namespace vantor::testing
