// ASCII grid tables of 96 x 48 maps for the ice-sheet driving data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/missing_flags.h"
#include "core/run_catalogue.h"
#include "text/fixed_text.h"

namespace vantor {

class AsciiWriter {
 public:
  // Tables are written into `dir` (empty: the working directory).
  explicit AsciiWriter(std::string dir = {}) : dir_(std::move(dir)) {}

  // Writes the table of quantity `name` to the file name + ".gcm." + CRUNTAG,
  // replacing any old file: two header lines (file name and `title`; column
  // heads) and 4608 lines "j i" + values, then reports the file and the plain
  // mean of every map on standard output: over the points that hold a value
  // (not `flag`, a failed read's flag or a value that is not finite), "n/a"
  // for a map without one. `maps` holds k maps of 96 x 48
  // values (longitude fastest, then latitude, then map); k = 1 writes each
  // value rounded to a whole number (%10d), k = 12 the twelve monthly values
  // (%10.3f). `irun` is not used. Throws Fatal for k other than 1 and 12, for
  // a short `maps`, and when the file cannot be written.
  void asciiwrite(std::string_view name, std::span<const double> maps, std::int32_t irun, std::int32_t k,
                  const RunCatalogue& cat, const Title80& title, double flag = kMissing);

  // File name of the last call.
  FixedText<200> CFILEA;

 private:
  std::string dir_;
};

}  // namespace vantor
