// Writing PME fields to fort.111.
#include "panel/pme_dump.h"

#include "text/number_format.h"

namespace vantor {

// Each line holds up to eight values; the last line holds the rest, so npts = 20 writes lines of
// 8, 8 and 4 values, and npts = 0 writes nothing.
void PmeDump::write(const double* arr, int npts) {
  if (!file_.is_open()) {
    file_.create(kPmeDumpFile);
    // Reserves room for a full line of eight 15-column values, so the appends below need not grow
    // the buffer.
    line_.reserve(8 * 15);
  }
  for (int i = 0; i < npts; i += 8) {
    line_.clear();
    const int end = i + 8 < npts ? i + 8 : npts;
    for (int k = i; k < end; ++k) append_exp0(line_, arr[k], 15, 8);
    file_.line(line_);
  }
}

}  // namespace vantor
