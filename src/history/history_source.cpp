// What every source's reads share.
#include "history/history_source.h"

#include "history/open_file_pool.h"
#include "history/history_file.h"

namespace vantor {

ReadContext::ReadContext(const RunCatalogue& cat_in, OverlayMap& map_in)
    : cat(cat_in), map(map_in), VAR4(kMaxHistPoints), ARR(kMaxHistPoints), SUM(kMaxHistPoints), WORK(kMaxPoints) {}

void ReadContext::forget() {
  // Slot 0 marks an entry empty, so no later lookup can match it, while its data buffer stays
  // allocated for reuse. Packings are looked up again on the next read.
  for (auto& e : slices.entries) e.slot = 0;
  packings.clear();
}

FieldValue value_of(const OpenHistory& e) {
  FieldValue value;
  // Every point starts missing, and a failed read returns it as such.
  value.field.assign(kStdPoints, kMissing);
  value.source = e.description;
  value.mask = e.codes;
  return value;
}

}  // namespace vantor
