// Period, ensemble-multiplier and file labels of panel titles and listing lines.
#pragma once

#include <cstdint>
#include <string>

#include "core/field_read.h"
#include "core/run_catalogue.h"
#include "core/source_description.h"

namespace vantor {

// Each label is exactly `width` characters: padded with blanks or cut on the
// right. A run number names catalogue slot |irun|; run 0 and numbers beyond
// the catalogue name no slot and are taken as a run with a blank path.

// Period label of a read from `source`: "mon: JAN", "mon: DJF" (seasons),
// "day:" + the end of sample k as %6.1f, "mon: ANNUAL" / "day: ANNUAL". A
// month index above 12 has no name and is shown as "mon: M13" (M and the
// index); a season initial without a name as "?". A source whose periods are
// calendar months is labelled by the month (or season) whatever the switches
// say, and "mon: ANNUAL" outside 1..12.
std::string setper(std::int32_t iper, std::int32_t irun, const RunCatalogue& cat, const SourceDescription& source,
                   int width);

// Ensemble label: blank for irun >= 0, else "mult:" + count (%2d) + "sd"
// (a standard deviation) or "av" (the mean).
std::string setmult(std::int32_t irun, Stat stat, int width);

// The last `width` characters of the content of the run's path, left-aligned.
std::string setfile(std::int32_t irun, const RunCatalogue& cat, int width);

}  // namespace vantor
