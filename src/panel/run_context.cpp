// Building the run context from the configured catalogue.
#include "panel/run_context.h"

namespace vantor {

RunContext::RunContext(const RunCatalogue& catalogue)
    : cat(catalogue),
      history(cat, grid, overlay),
      fields(cat, history, summary),
      ccc(cat, grid),
      cru(cat.site, overlay),
      other(cat, grid, fields, ccc, cru) {}

}  // namespace vantor
