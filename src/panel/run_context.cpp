// Building the run context from the configured catalogue.
#include "panel/run_context.h"

namespace vantor {

RunContext::RunContext(const RunCatalogue& catalogue)
    : cat(catalogue),
      history(cat, overlay),
      fields(cat, history, summary),
      ccc(cat),
      cru(cat.site, overlay),
      other(cat, fields, ccc, cru) {}

}  // namespace vantor
