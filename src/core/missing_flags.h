// The values a panel field carries where it has no value, by the name it was
// read under. The plot file, its netCDF twin and the plotting program share
// this one table.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantor {

// A read that failed leaves this at every point; so does any source that sets
// no flag of its own.
inline constexpr double kFailedReadFlag = -1.0e20;
// The observed climatology (names beginning "CRU") over cells without data.
inline constexpr double kCruFlag = -200.0;
// PRECIPI outside the land points it is defined on.
inline constexpr double kPrecipiFlag = 999.0;
// Zonal-mean rows without land (or ocean) points.
inline constexpr double kZonalNoneFlag = -9999.0;
// Blanked points of the plot file's integer field.
inline constexpr std::int32_t kBlankedPoint = -9999;

// The flag a field of this name carries besides kFailedReadFlag, if its source
// sets one. Trailing blanks of a fixed-width name are ignored.
std::optional<double> source_missing_flag(std::string_view name);

// Whether v means "no value" in a field read under one name: the source's
// flag, kFailedReadFlag, or a value that is not finite. Exact comparison:
// flags are written as these very doubles. The name is looked up once.
class MissingTest {
 public:
  explicit MissingTest(std::string_view name) : flag_(source_missing_flag(name)) {}
  bool operator()(double v) const { return !std::isfinite(v) || v == kFailedReadFlag || (flag_ && v == *flag_); }

 private:
  std::optional<double> flag_;
};

// The same for a single value.
inline bool is_missing_value(std::string_view name, double v) { return MissingTest(name)(v); }

}  // namespace vantor
