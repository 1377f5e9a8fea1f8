// readfiel2: the run's file made the open one, and the read handed to the
// source its kind chose when it was opened.
#include "history/history_reader.h"

#include "text/fatal.h"

namespace vantor {

HistoryReader::HistoryReader(const RunCatalogue& cat, OverlayMap& map) : files_(cat), ctx_(cat, map) {}

HistoryReader::~HistoryReader() { close_all(); }

void HistoryReader::close_all() {
  files_.close_all();
  IFILEPREV_ = 0;
  // What was read from the closed files is not kept for the next ones.
  ctx_.forget();
}

FieldValue HistoryReader::readfiel2(const FieldRead& r) { return open_run(r.run).source->read(r, ctx_); }

const OpenHistory& HistoryReader::open_run(int irun) {
  if (irun == IFILEPREV_ && irun != 0 && files_.current()) return *files_.current();
  const OpenHistory& e = files_.readfile(irun);
  IFILEPREV_ = irun;
  return e;
}

bool HistoryReader::holds(const Name8& name, int run) {
  if (!files_.opens_without_conversion(run) || name.blank()) return false;
  // The run read last, in the model's own form: it holds nothing by coordinates.
  if (run == IFILEPREV_ && run != 0 && files_.current() && !files_.current()->cf) return false;
  const OpenHistory* e = nullptr;
  try {
    e = &open_run(run);
  } catch (const Fatal&) {
    return false;  // the read that follows says why
  }
  return e->source->holds(name.content());
}

}  // namespace vantor
