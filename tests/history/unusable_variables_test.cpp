// Variables whose attributes contradict themselves, or whose values are not
// numbers, are refused before a value is read, naming the file, the variable
// and the attribute or type: in the model's own form and read by coordinates.
// A text "scale_factor" would otherwise be passed over (a packed temperature
// read as 2726.84 degrees), a least valid value above the greatest would
// blank every cell, and text would be handed to the library as numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history_rig.h"
#include "support/cdl_file.h"
#include "text/fatal.h"

namespace vantor {
namespace {

// A file in the model's own form (8 x 4, one sample, "ORO") with the variables `vars`.
std::string model_form(const std::string& vars) {
  return "netcdf m {\ndimensions:\n  lon = 8 ;\n  lat = 4 ;\n  time = 1 ;\nvariables:\n"
         "  float time(time) ;\n    time:units = \"days\" ;\n  float ORO(time, lat, lon) ;\n" +
         vars + "data:\n  time = 15.5 ;\n}\n";
}

// A file read by its coordinates (longitudes from 0, not the catalogue's) with the variables `vars`.
std::string by_coordinates(const std::string& vars) {
  return "netcdf c {\ndimensions:\n  lon = 8 ;\n  lat = 4 ;\n  time = 1 ;\nvariables:\n"
         "  double lon(lon) ;\n    lon:units = \"degrees_east\" ;\n"
         "  double lat(lat) ;\n    lat:units = \"degrees_north\" ;\n"
         "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n" +
         vars +
         "data:\n  lon = 0, 45, 90, 135, 180, 225, 270, 315 ;\n  lat = -67.5, -22.5, 22.5, 67.5 ;\n"
         "  time = 15.5 ;\n}\n";
}

struct Case {
  const char* what;
  std::string cdl;
  bool netcdf4;
  const char* field;  // fetched; TS2 reads "tas" by the CMIP table, or what the run maps it to
  const char* map;    // the run's map for TS2; empty: none
  std::string says;   // after "history file F: "
};

class UnusableVariable : public test::FetchRig {};

TEST_F(UnusableVariable, IsRefusedNamingFileVariableAndAttributeOrType) {
  if (!test::have_ncgen()) GTEST_SKIP() << "ncgen is not installed";
  const std::string packed = "  short TS(time, lat, lon) ;\n    TS:units = \"K\" ;\n";
  const std::string tas = "  float tas(time, lat, lon) ;\n    tas:units = \"K\" ;\n";
  const std::vector<Case> cases{
      {"model form: text scale_factor", model_form(packed + "    TS:scale_factor = \"0.1\" ;\n"), false, "TS", "",
       "variable \"TS\": attribute scale_factor is text (\"0.1\"), not a number"},
      {"model form: text add_offset",
       model_form(packed + "    TS:scale_factor = 0.1f ;\n    TS:add_offset = \"273.15\" ;\n"), false, "TS", "",
       "variable \"TS\": attribute add_offset is text (\"273.15\"), not a number"},
      {"model form: a variable of text", model_form("  char VSTR(time, lat, lon) ;\n"), false, "VSTR", "",
       "variable \"VSTR\": its type is char, not a number type"},
      {"model form: a variable of strings", model_form("  string VSTR(time, lat, lon) ;\n"), true, "VSTR", "",
       "variable \"VSTR\": its type is string, not a number type"},
      {"coordinates: text scale_factor", by_coordinates(tas + "    tas:scale_factor = \"0.1\" ;\n"), false, "TS2", "",
       "variable \"tas\": attribute scale_factor is text (\"0.1\"), not a number"},
      {"coordinates: text add_offset", by_coordinates(tas + "    tas:add_offset = \"273.15\" ;\n"), false, "TS2", "",
       "variable \"tas\": attribute add_offset is text (\"273.15\"), not a number"},
      {"coordinates: valid_range the wrong way round", by_coordinates(tas + "    tas:valid_range = 400.f, 200.f ;\n"),
       false, "TS2", "",
       "variable \"tas\": attribute valid_range: least valid value 400.0 above the greatest 200.0; no value would be "
       "valid"},
      {"coordinates: valid_min above valid_max",
       by_coordinates(tas + "    tas:valid_min = 400.f ;\n    tas:valid_max = 200.f ;\n"), false, "TS2", "",
       "variable \"tas\": attributes valid_min and valid_max: least valid value 400.0 above the greatest 200.0; no value "
       "would be valid"},
      {"coordinates: a variable of text", by_coordinates("  char vstr(time, lat, lon) ;\n"), false, "TS2", "vstr",
       "variable \"vstr\": its type is char, not a number type"},
      {"coordinates: a variable of strings", by_coordinates("  string vstr(time, lat, lon) ;\n"), true, "TS2", "vstr",
       "variable \"vstr\": its type is string, not a number type"},
  };
  int slot = 0;
  for (const Case& c : cases) {
    ++slot;
    const std::string file = slot_file(slot);
    test::write_cdl(file, c.cdl, c.netcdf4);
    if (*c.map) cat.run_options(slot).names["TS2"] = c.map;
    std::string said = "no error";
    try {
      fetch(c.field, 0, slot);
    } catch (const Fatal& f) {
      said = f.joined();
    }
    EXPECT_EQ(said, "\n*** Error: history file " + file + ": " + c.says + "\n") << c.what;
  }
}

}  // namespace
}  // namespace vantor
