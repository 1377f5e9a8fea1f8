// A field read as a request: what to read (name, period, run, level, mean or
// standard deviation). What a read gives back is a FieldValue
// (core/field_value.h).
#pragma once

#include <cstdint>

#include "core/field_value.h"
#include "text/fixed_text.h"

namespace vantor {

// What a read of an ensemble returns: the member mean, or the members'
// standard deviation about it. A single run's read is always its field.
enum class Stat { mean, stdev };

struct FieldRead {
  Name8 name;             // field name, 8 characters, upper case
  std::int32_t period;    // 0 for the whole record, 1..12 a month (or its season)
  std::int32_t run;       // catalogue slot; negative: the ensemble up to that slot
  std::int32_t level;     // level index, 1 the file's first
  Stat stat = Stat::mean;
};

}  // namespace vantor
