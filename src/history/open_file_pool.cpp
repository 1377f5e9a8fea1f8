// A small pool of open history files, closed least recently used first.
#include "history/open_file_pool.h"

#include <netcdf.h>

namespace vantor {

OpenFilePool::OpenFilePool(int capacity) : capacity_(static_cast<std::size_t>(capacity < 1 ? 1 : capacity)) {
  // Entries are made as files are opened; the room is reserved now so that
  // an entry never moves while it is in use.
  entries_.reserve(capacity_);
}

OpenFilePool::~OpenFilePool() { close_all(); }

OpenHistory* OpenFilePool::find(int slot, std::string_view file) {
  for (auto& e : entries_) {
    if (e.slot == slot && (e.ncid >= 0 || e.cf) && e.file == file) return &e;
  }
  return nullptr;
}

OpenHistory& OpenFilePool::take() {
  for (auto& e : entries_) {
    if (e.slot == 0) {
      release(e);
      return e;
    }
  }
  if (entries_.size() < capacity_) return entries_.emplace_back();
  OpenHistory* best = &entries_.front();
  for (auto& e : entries_) {
    if (e.slot == 0) {
      best = &e;
      break;
    }
    if (e.used < best->used) best = &e;
  }
  release(*best);
  return *best;
}

void OpenFilePool::release(OpenHistory& e) {
  e.source.reset();
  e.codes.reset();
  e.cf.reset();
  if (e.ncid >= 0) nc_close(e.ncid);
  e.ncid = -1;
  e.slot = 0;
  e.file.clear();
  e.description = SourceDescription();
  e.used = 0;
}

void OpenFilePool::close_all() {
  for (auto& e : entries_) release(e);
  stamps_.clear();
}

int OpenFilePool::open_files() const {
  int n = 0;
  for (const auto& e : entries_) n += (e.ncid >= 0 ? 1 : 0) + (e.cf ? e.cf->open_files() : 0);
  return n;
}

}  // namespace vantor
