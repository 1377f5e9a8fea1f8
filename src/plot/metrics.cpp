// The statistics of a panel against the first panel of its page.
#include "plot/metrics.h"

#include <cmath>
#include <limits>

#include "stats/band_weights.h"

namespace vantor::plot {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

double mean_or_none(double sum, double weight, long long count) { return count > 0 ? sum / weight : kNone; }

}  // namespace

ComparisonMetrics compare_fields(const std::vector<double>& reference, const std::vector<double>& run, int nlon,
                                 int nlat, const LandMask96* mask) {
  ComparisonMetrics m;
  const bool masked = mask && mask->loaded && nlon == kMaskLon && nlat == kMaskLat;
  // Visits every cell where both fields hold a value, with its row weight
  // (rows south to north, as the listing's weights count them).
  auto each = [&](auto&& f) {
    for (int j = 0; j < nlat; ++j) {
      const double w = band_weight(j + 1, nlon, nlat);
      const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nlon);
      for (int i = 0; i < nlon; ++i) {
        const double a = reference[row + static_cast<std::size_t>(i)];
        const double b = run[row + static_cast<std::size_t>(i)];
        if (!std::isnan(a) && !std::isnan(b)) f(w, a, b, i, j);
      }
    }
  };
  double wsum = 0.0, sa = 0.0, sb = 0.0;
  double wo = 0.0, sao = 0.0, sbo = 0.0, wl = 0.0, sal = 0.0, sbl = 0.0;
  each([&](double w, double a, double b, int i, int j) {
    wsum += w;
    sa += w * a;
    sb += w * b;
    ++m.points;
    if (!masked) return;
    if (mask->land(i, j)) {
      wl += w;
      sal += w * a;
      sbl += w * b;
      ++m.land_points;
    } else {
      wo += w;
      sao += w * a;
      sbo += w * b;
      ++m.ocean_points;
    }
  });
  m.reference_globe = mean_or_none(sa, wsum, m.points);
  m.run_globe = mean_or_none(sb, wsum, m.points);
  m.reference_ocean = masked ? mean_or_none(sao, wo, m.ocean_points) : kNone;
  m.run_ocean = masked ? mean_or_none(sbo, wo, m.ocean_points) : kNone;
  m.reference_land = masked ? mean_or_none(sal, wl, m.land_points) : kNone;
  m.run_land = masked ? mean_or_none(sbl, wl, m.land_points) : kNone;
  if (m.points == 0) {
    m.bias = m.rmsd = m.crmsd = m.corr = m.run_std = m.reference_std = m.std_ratio = kNone;
    return m;
  }
  const double abar = m.reference_globe, bbar = m.run_globe;
  // The anomalies' sums as the listing forms them (its dmean, rmsdf, corr).
  double sdiff = 0.0, saa = 0.0, sbb = 0.0, sd2 = 0.0;
  each([&](double w, double a, double b, int, int) {
    const double da = a - abar;
    const double db = b - bbar;
    sdiff += w * (da - db) * (da - db);
    saa += w * da * da;
    sbb += w * db * db;
    sd2 += w * (b - a) * (b - a);
  });
  m.bias = bbar - abar;
  m.rmsd = std::sqrt(sd2 / wsum);
  m.crmsd = std::sqrt(sdiff / wsum);
  m.reference_std = std::sqrt(saa / wsum);
  m.run_std = std::sqrt(sbb / wsum);
  m.std_ratio = m.reference_std > 1.0e-20 ? m.run_std / m.reference_std : kNone;
  m.corr = kNone;
  if (m.reference_std > 1.0e-20 && m.run_std > 1.0e-20) {
    const double sda = m.reference_std, sdb = m.run_std;
    double sc = 0.0;
    each([&](double w, double a, double b, int, int) { sc += w * ((a - abar) / sda) * ((b - bbar) / sdb); });
    m.corr = sc / wsum;
  }
  return m;
}

std::vector<MetricsRow> metrics_rows(const TwinPanels& twin, const LandMask96& mask) {
  std::vector<MetricsRow> rows;
  for (const auto& [page, fields] : twin.pages) {
    if (fields.size() < 2) continue;
    const TwinField& ref = fields.front();
    for (std::size_t k = 1; k < fields.size(); ++k) {
      const TwinField& f = fields[k];
      if (f.nlon != ref.nlon || f.nlat != ref.nlat) continue;
      MetricsRow r;
      r.page = page;
      r.panel = f.panel;
      r.field = f.expression.empty() ? f.title.field : f.expression;
      r.period = f.title.period;
      r.level = f.title.level;
      r.units = f.units;
      r.run = f.title.run;
      r.reference = ref.title.run;
      r.reference_field = ref.expression.empty() ? ref.title.field : ref.expression;
      r.reference_period = ref.title.period;
      r.reference_level = ref.title.level;
      r.reference_units = ref.units;
      r.run_variable = f.variable;
      r.reference_variable = ref.variable;
      r.m = compare_fields(ref.values, f.values, f.nlon, f.nlat, &mask);
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

}  // namespace vantor::plot
