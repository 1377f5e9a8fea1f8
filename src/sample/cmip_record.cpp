// Values of the CMIP-style records, month by month.
#include "sample/cmip_record.h"

#include <algorithm>
#include <cmath>

#include "sample/atmosphere_column.h"
#include "sample/smooth_noise.h"

namespace vantor::sample {

namespace {

// Each month's weather is the sum of this many fixed patterns, each with its coefficient scaled by
// 1/sqrt(kPatterns).
constexpr int kPatterns = 8;

// A number of about unit standard deviation, fixed by the seed.
double normalish(std::uint64_t seed) {
  double s = 0.0;
  // Each term keeps the top 53 bits of a mixed 64-bit value, giving a uniform value in [0, 1). The
  // sum of four has mean 2 and variance 1/3, so subtracting 2 and multiplying by sqrt(3) gives
  // mean 0 and variance 1.
  for (std::uint64_t k = 0; k < 4; ++k) s += static_cast<double>(mix_seed(seed, k) >> 11) * 0x1.0p-53;
  return (s - 2.0) * std::sqrt(3.0);
}

}  // namespace

double cmip_forcing(int t) {
  // Time is taken at mid-month, so t = 0 is about 1850.04.
  const double year = kCmipFirstYear + (t + 0.5) / 12.0;
  const double early = 0.12 * std::clamp((year - 1850.0) / 110.0, 0.0, 1.0);
  // late is 0 before 1960 and reaches 1 at 2015.0, the end of 2014. For the last month (year
  // 2014.958), late is about 0.9992 and the forcing about 0.999.
  const double late = std::max(0.0, (year - 1960.0) / (kCmipLastYear + 1.0 - 1960.0));
  return early + 0.88 * std::pow(late, 1.4);
}

CmipRecord::CmipRecord(const SampleGrid& grid, const CmipModel& model)
    : grid_(grid), seed_(mix_seed(static_cast<std::uint64_t>(model.climate.member), 2014)) {
  RunClimate unforced = model.climate;
  unforced.warming = 0.0;
  compute_run(grid_, unforced, base_);
  compute_run(grid_, model.climate, forced_);
  const std::size_t n = static_cast<std::size_t>(grid_.points());
  for (std::size_t mo = 0; mo < 12; ++mo) {
    for (const double p : kCmipLevels) {
      std::vector<double> b(n), f(n);
      for (std::size_t q = 0; q < n; ++q) {
        // Both the unforced and forced values are filled where p exceeds the unforced surface
        // pressure. Fill points therefore match in both tables, which lets month() test only the
        // unforced value.
        const bool below = p > base_[mo].ps[q];
        b[q] = below ? kCmipFill : at_pressure(base_[mo], q, p);
        f[q] = below ? kCmipFill : at_pressure(forced_[mo], q, p);
      }
      // Pushing months in the outer loop and levels in the inner one gives the index mo *
      // kCmipLevels.size() + level that month() reads.
      base_ta_.push_back(std::move(b));
      forced_ta_.push_back(std::move(f));
    }
  }
  patterns_.resize(kPatterns);
  for (int k = 0; k < kPatterns; ++k) {
    // The patterns are fixed per model (seed offsets 100 and up); each month varies only their
    // coefficients.
    SmoothNoise(mix_seed(seed_, static_cast<std::uint64_t>(k) + 100)).fill(grid_.lon, grid_.lat, patterns_[static_cast<std::size_t>(k)]);
  }
}

void CmipRecord::weather(int t, int kind, std::vector<double>& out) const {
  out.assign(static_cast<std::size_t>(grid_.points()), 0.0);
  // The same month and kind always give the same field, and tas and ta share kind 0.
  const std::uint64_t s = mix_seed(mix_seed(seed_, static_cast<std::uint64_t>(t)), static_cast<std::uint64_t>(kind));
  for (int k = 0; k < kPatterns; ++k) {
    const double c = normalish(mix_seed(s, static_cast<std::uint64_t>(k))) / std::sqrt(static_cast<double>(kPatterns));
    const auto& p = patterns_[static_cast<std::size_t>(k)];
    for (std::size_t q = 0; q < out.size(); ++q) out[q] += c * p[q];
  }
}

double CmipRecord::at_pressure(const MonthState& m, std::size_t q, double p) const {
  const auto& sigma = sigma_levels();
  // s is p as a fraction of the surface pressure. The search assumes sigma_levels ascend and stops
  // at the pair with sigma[k+1] >= s, or at the last pair. Outside that range, w falls outside [0,
  // 1] and extrapolates.
  const double s = p / m.ps[q];
  // Linear in log sigma between the layers around s; beyond the lowest or
  // highest layer, along the nearest two.
  int k = 0;
  while (k + 2 < kLevels && sigma[static_cast<std::size_t>(k) + 1] < s) ++k;
  const double a = std::log(sigma[static_cast<std::size_t>(k)]);
  const double b = std::log(sigma[static_cast<std::size_t>(k) + 1]);
  const double w = (std::log(s) - a) / (b - a);
  // The column functions take the sigma index plus one, so sigma entries k and k+1 are passed as
  // k+1 and k+2.
  return (1.0 - w) * column_t(m, q, k + 1) + w * column_t(m, q, k + 2);
}

void CmipRecord::month(CmipVar var, int t, int level, float* out) const {
  const std::size_t mo = static_cast<std::size_t>(t % 12);
  const MonthState& b = base_[mo];
  const MonthState& f = forced_[mo];
  const double x = cmip_forcing(t);
  // x = 0 gives the unforced month and x = 1 the forced one; for example, x = 0.12 moves 12% of
  // the way.
  const auto mix = [x](double unforced, double forced) { return unforced + x * (forced - unforced); };
  std::vector<double> w;
  weather(t, var == CmipVar::pr ? 1 : var == CmipVar::ps ? 2 : 0, w);
  for (int j = 0; j < grid_.nlat; ++j) {
    // as is |sin(lat)|, which makes the weather amplitude grow toward the poles.
    const double as = std::fabs(std::sin(grid_.lat[static_cast<std::size_t>(j)] * 3.14159265358979323846 / 180.0));
    for (int i = 0; i < grid_.nlon; ++i) {
      const std::size_t q = grid_.index(i, j);
      const double land = grid_.land[q];
      double v = 0.0;
      switch (var) {
        case CmipVar::tas:
          v = mix(b.ts2[q], f.ts2[q]) + 0.6 * w[q] * (0.4 + 0.6 * land + 0.8 * as);
          break;
        case CmipVar::pr:  // mm/day to kg m-2 s-1
          // The weather factor never falls below 0.3. Dividing by 86400 turns mm/day (kg m-2 per
          // day) into kg m-2 s-1.
          v = mix(b.precip[q], f.precip[q]) * std::max(0.3, 1.0 + 0.12 * w[q]) / 86400.0;
          break;
        case CmipVar::ps:
          v = mix(b.ps[q], f.ps[q]) + 120.0 * w[q] * (0.3 + as);
          break;
        case CmipVar::ta: {
          const std::size_t k = mo * kCmipLevels.size() + static_cast<std::size_t>(level);
          const double tb = base_ta_[k][q];
          // The exact comparison works because the fill entries were assigned the same constant.
          v = tb == kCmipFill ? kCmipFill : mix(tb, forced_ta_[k][q]) + 0.4 * w[q] * (0.4 + 0.8 * as);
          break;
        }
      }
      out[q] = static_cast<float>(v);
    }
  }
}

void CmipRecord::land_percent(float* out) const {
  // For example, a land fraction of 0.37 is written as 37.
  for (std::size_t q = 0; q < grid_.land.size(); ++q) out[q] = static_cast<float>(std::clamp(100.0 * grid_.land[q], 0.0, 100.0));
}

}  // namespace vantor::sample
