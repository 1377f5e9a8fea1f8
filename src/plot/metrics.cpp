// The statistics of a panel against the first panel of its page.
#include "plot/metrics.h"

#include <cmath>
#include <limits>

#include "core/missing_flags.h"
#include "stats/band_weights.h"
#include "stats/difference_stats.h"

namespace vantor::plot {

namespace {

// Marks a statistic that has no value; csv_number writes it as an empty cell and the overview
// shows it as a blank.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A weighted mean, or kNone when no point went into it, so a part of the map with no cells never
// yields a number.
double mean_or_none(double sum, double weight, long long count) { return count > 0 ? sum / weight : kNone; }

}  // namespace

// The reference comes first and the run second. Bias and std_ratio are taken as run against
// reference, so swapping the arguments flips the sign of bias and inverts the ratio.
ComparisonMetrics compare_fields(const std::vector<double>& reference, const std::vector<double>& run, int nlon,
                                 int nlat, const LandMask96* mask) {
  ComparisonMetrics m;
  // The globe's statistics as the listing forms them (its dmean, rmsdf, corr),
  // over the cells where both fields hold a value.
  const MissingTest none(kNone);
  const DifferenceNumbers d = difference_numbers(reference, run, nlon, nlat, none, none);
  m.points = d.points;
  // With no cell in common, every statistic is NaN and the point counts stay 0, so nothing below
  // runs on an empty set.
  if (m.points == 0) {
    m.reference_globe = m.run_globe = m.reference_ocean = m.run_ocean = m.reference_land = m.run_land = kNone;
    m.bias = m.rmsd = m.crmsd = m.corr = m.run_std = m.reference_std = m.std_ratio = kNone;
    return m;
  }
  m.reference_globe = d.abar;
  m.run_globe = d.bbar;
  m.bias = d.bbar - d.abar;
  m.rmsd = d.rmsd;
  m.crmsd = d.rmsdf;
  m.reference_std = d.sda;
  m.run_std = d.sdb;
  // A reference spread at or below 1e-20 counts as a constant field, so the ratio is NaN instead
  // of a huge or infinite number.
  m.std_ratio = d.sda > 1.0e-20 ? d.sdb / d.sda : kNone;
  // The correlation needs both fields to vary; if either one is constant, it is NaN.
  m.corr = d.sda > 1.0e-20 && d.sdb > 1.0e-20 ? d.corr : kNone;

  // Land and ocean means of both, with the same row weights.
  const bool masked = mask && mask->loaded && nlon == kMaskLon && nlat == kMaskLat;
  // Land and ocean stay NaN unless a loaded mask matches the grid exactly (kMaskLon by kMaskLat).
  m.reference_ocean = m.run_ocean = m.reference_land = m.run_land = kNone;
  if (!masked) return m;
  double wo = 0.0, sao = 0.0, sbo = 0.0, wl = 0.0, sal = 0.0, sbl = 0.0;
  for (int j = 0; j < nlat; ++j) {
    // band_weight takes the row counted from 1.
    const double w = band_weight(j + 1, nlon, nlat);
    const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nlon);
    for (int i = 0; i < nlon; ++i) {
      const double a = reference[row + static_cast<std::size_t>(i)];
      const double b = run[row + static_cast<std::size_t>(i)];
      // A cell missing in either field counts in neither mean, so the run and reference means of a
      // part cover the same cells.
      if (none(a) || none(b)) continue;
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
    }
  }
  // Both fields' means of a part divide by the same weight sum, since every counted cell adds its
  // weight once for both.
  m.reference_ocean = mean_or_none(sao, wo, m.ocean_points);
  m.run_ocean = mean_or_none(sbo, wo, m.ocean_points);
  m.reference_land = mean_or_none(sal, wl, m.land_points);
  m.run_land = mean_or_none(sbl, wl, m.land_points);
  return m;
}

// Each page's first field is the reference for every later one. Pages with one field give nothing,
// and a field on another grid is skipped without a row, so rows come in page order, then panel
// order.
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
      // The expression is used when present; an empty one falls back to the title's field name,
      // for both run and reference.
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
