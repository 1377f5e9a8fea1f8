// Fuzz target: a CRU climatology file. The first input byte chooses the
// request (period, season switch, and whether to go through getcru or the
// month loader alone); the rest is the file.
//
// The maps are of 8 x 4 cells instead of the climatology's 720 x 360, so that
// a whole file (2 header lines, 12 maps of 4 lines of 40 columns) is about
// 2 kB and the fuzzer can mutate it as a whole; the parsing is the program's
// own, with the row width and the row count of this layout.
#include <algorithm>
#include <memory>

#include "fuzz_support.h"
#include "history/overlay_map.h"
#include "sources/cru_file.h"
#include "sources/cru_reader.h"
#include "text/arrays.h"
#include "text/fatal.h"

namespace {

constexpr vantor::CruLayout kLayout{8, 4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  static const std::string path = fuzz::scratch_file("Cru/ctmp8190.dat");
  fuzz::write_bytes(path, data + 1, size - 1);
  const int iper = (mode & 0x0f) % 13;  // 0 the annual mean, else a month
  try {
    if (mode & 0x80) {
      static OverlayMap map;
      static std::unique_ptr<Field> field = std::make_unique<Field>();
      // One reader for every input, as the program keeps one for all its
      // files (the line buffer is made once); the file is new each time.
      static CruReader cru(
          [] {
            SiteConfig site;
            site.climatology_dir = fuzz::scratch_dir();
            return site;
          }(),
          map, kLayout);
      cru.forget_files();
      const FieldValue v = cru.getcru("TOBS", iper, (mode >> 4) & 1);
      std::copy(v.field.begin(), v.field.end(), field->begin());
    } else {
      // A first load, then a few months more from where it stopped.
      const int first = iper == 0 ? 1 : iper;
      static CruMonthlyFile file(kLayout);
      file.set_path(path);
      file.load(first);
      file.load(std::min(12, first + ((mode >> 4) & 7)));
    }
  } catch (const Fatal&) {
  }
  return 0;
}
