// Fuzz target: a storm-filter file, read through the panel's other-source
// rules with the smallest context they need (an in-memory history fetch that
// supplies the land mask).
#include <algorithm>
#include <memory>

#include "fields/field_catalogue.h"
#include "fuzz_support.h"
#include "history/overlay_map.h"
#include "panel/other_sources.h"
#include "sources/ccc_reader.h"
#include "sources/cru_reader.h"
#include "text/fatal.h"
#include "text/text_file.h"

namespace {

// The history fetch: every variable is 1.0 in "frac" at every point of the
// standard grid (the rules read only the land mask LMASK).
class OnesFetch : public vantor::FieldFetch {
 public:
  vantor::FieldValue readfiel2(const vantor::FieldRead&) override {
    vantor::FieldValue v;
    v.field.assign(vantor::kStdPoints, 1.0);
    v.units = vantor::Units30("frac");
    return v;
  }
};

struct Context {
  vantor::RunCatalogue cat;
  OnesFetch fetch;
  vantor::TextFile summary;
  vantor::OverlayMap map;
  std::unique_ptr<vantor::FieldCatalogue> fields;
  std::unique_ptr<vantor::CccReader> ccc;
  std::unique_ptr<vantor::CruReader> cru;
  std::unique_ptr<vantor::OtherSources> other;
  std::unique_ptr<vantor::LandMask> imap = std::make_unique<vantor::LandMask>();

  Context() {
    cat.site.stormfilter_dir = vantor::fuzz::scratch_dir();
    fields = std::make_unique<vantor::FieldCatalogue>(cat, fetch, summary);
    ccc = std::make_unique<vantor::CccReader>(cat);
    cru = std::make_unique<vantor::CruReader>(cat.site, map);
    other = std::make_unique<vantor::OtherSources>(cat, *fields, *ccc, *cru);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  static Context c;
  static const std::string path = fuzz::scratch_file("Runpresa/stormfilt.pres.djf.dat");
  fuzz::write_bytes(path, data, size);
  const Units30 cunits;
  try {
    c.other->obtain({Name8("STMODDJF"), 1, 1, 1}, {*c.imap, cunits, kStdLon, kStdLat});
  } catch (const Fatal&) {
  }
  return 0;
}
