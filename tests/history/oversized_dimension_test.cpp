// A dimension longer than its reader takes is refused from the header,
// naming the file and the dimension, before any value along it is read: a
// small netCDF-4 file can declare 2^31 longitudes (chunked, nothing written),
// whose coordinates alone would fill 16 GiB.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "history_rig.h"
#include "support/cdl_file.h"
#include "support/child_run.h"
#include "text/fatal.h"

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_ASAN 1
#endif
#endif

namespace vantor {
namespace {

constexpr const char* kHuge = "2147483648";  // 2^31

struct Case {
  const char* what;
  std::string cdl;       // dimensions and variables; the data section follows
  std::string data;      // the data section's lines
  std::string says;      // after "history file F: "
};

// The netCDF-4 file of a case, with `huge` standing for the long dimension.
std::string cdl_of(const Case& c) { return "netcdf f {\n" + c.cdl + "data:\n" + c.data + "}\n"; }

const std::string kLat4 = "  double lat(lat) ;\n    lat:units = \"degrees_north\" ;\n";
const std::string kLon8 = "  double lon(lon) ;\n    lon:units = \"degrees_east\" ;\n";
const std::string kLatData = "  lat = -67.5, -22.5, 22.5, 67.5 ;\n";
// Not the catalogue's longitudes (centred on 22.5 + 45 k): read by coordinates.
const std::string kLonData = "  lon = 0, 45, 90, 135, 180, 225, 270, 315 ;\n";

std::vector<Case> cases() {
  const std::string huge = kHuge;
  return {
      {"longitudes of a file that may be in the model's own form",
       "dimensions:\n  lon = " + huge + " ;\n  lat = 4 ;\n  time = 1 ;\nvariables:\n" + kLon8 + kLat4 +
           "  double time(time) ;\n    time:units = \"days\" ;\n"
           "  float TS(time, lat, lon) ;\n    TS:_ChunkSizes = 1, 4, 4096 ;\n    lon:_ChunkSizes = 65536 ;\n",
       kLatData + "  time = 15.5 ;\n",
       "dimension \"lon\" of length " + huge +
           " is longer than vantor reads (a horizontal slice of 4320 x 2160 points)"},
      {"latitudes of such a file",
       "dimensions:\n  lon = 8 ;\n  lat = " + huge + " ;\n  time = 1 ;\nvariables:\n" + kLon8 + kLat4 +
           "    lat:_ChunkSizes = 65536 ;\n  double time(time) ;\n    time:units = \"days\" ;\n"
           "  float TS(time, lat, lon) ;\n    TS:_ChunkSizes = 1, 4096, 8 ;\n",
       kLonData + "  time = 15.5 ;\n",
       "dimension \"lat\" of length " + huge +
           " is longer than vantor reads (a horizontal slice of 4320 x 2160 points)"},
      {"longitudes of a file read by its coordinates",
       "dimensions:\n  x = " + huge + " ;\n  y = 4 ;\nvariables:\n"
           "  double x(x) ;\n    x:units = \"degrees_east\" ;\n    x:_ChunkSizes = 65536 ;\n"
           "  double y(y) ;\n    y:units = \"degrees_north\" ;\n"
           "  float TS(y, x) ;\n    TS:_ChunkSizes = 4, 4096 ;\n",
       "  y = -67.5, -22.5, 22.5, 67.5 ;\n",
       "variable \"TS\": dimension \"x\" of length " + huge +
           " is longer than vantor reads (a horizontal slice of 4320 x 2160 points)"},
      {"samples of a file read by its coordinates",
       "dimensions:\n  lon = 8 ;\n  lat = 4 ;\n  time = " + huge + " ;\nvariables:\n" + kLon8 + kLat4 +
           "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n    time:_ChunkSizes = 65536 ;\n"
           "  float TS(time, lat, lon) ;\n    TS:_ChunkSizes = 1, 4, 8 ;\n",
       kLonData + kLatData,
       "variable \"TS\": dimension \"time\" of length " + huge + " is longer than vantor reads (2147483647 samples)"},
      {"levels without a coordinate in a file read by its coordinates",
       "dimensions:\n  lon = 8 ;\n  lat = 4 ;\n  plev = " + huge + " ;\nvariables:\n" + kLon8 + kLat4 +
           "  float TS(plev, lat, lon) ;\n    TS:_ChunkSizes = 1, 4, 8 ;\n",
       kLonData + kLatData,
       "variable \"TS\": dimension \"plev\" of length " + huge + " is longer than vantor reads (2147483647 levels)"},
  };
}

class OversizedDimension : public test::FetchRig {};

TEST_F(OversizedDimension, IsRefusedFromTheHeaderNamingFileAndDimensionWithinAMemoryLimit) {
#ifdef VANTOR_ASAN
  GTEST_SKIP() << "a limit on the address space and the address sanitizer do not go together";
#endif
  if (!test::have_ncgen()) GTEST_SKIP() << "ncgen is not installed";
  int slot = 0;
  for (const Case& c : cases()) {
    ++slot;
    const std::string file = slot_file(slot);
    test::write_cdl(file, cdl_of(c), /*netcdf4=*/true);
    // 2 GiB of address space: far more than the reader needs, far less than the coordinates would take.
    const test::ChildResult r = test::run_in_child(
        [&] {
          try {
            fetch("TS", 0, slot);
          } catch (const std::bad_alloc&) {
            std::fputs("out of memory\n", stdout);
            return 2;
          }
          return 0;
        },
        test::ChildOptions::memory(2LL << 30));
    EXPECT_EQ(r.status, 99) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.fatal, "\n*** Error: history file " + file + ": " + c.says + "\n") << c.what;
  }
}

}  // namespace
}  // namespace vantor
