// Any history file that is not in the model's own form (and every run of
// many files), read by what its coordinates, calendar, levels and units say.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/run_catalogue.h"
#include "history/history_source.h"
#include "history/open_file_pool.h"

namespace vantor {

class CoordinateSource : public HistorySource {
 public:
  // `e`: the open file's entry, which owns this source and its reader.
  CoordinateSource(const OpenHistory& e, const RunCatalogue& cat) : e_(e), cat_(cat) {}
  bool holds(std::string_view name) const override { return holds(name, e_.slot); }
  FieldValue read(const FieldRead& r, ReadContext& ctx) override;

 private:
  bool holds(std::string_view name, int run) const;
  // The variable that holds field `name` for slot `run`: the lookup of
  // cf_names.h over the file or, for a run of many files, over the variables
  // of all its files.
  std::optional<std::string> variable_of(std::string_view name, int run, std::string* why = nullptr) const;

  const OpenHistory& e_;
  const RunCatalogue& cat_;
};

}  // namespace vantor
