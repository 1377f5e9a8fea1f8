// The comparison metrics of vantor-plot: read from a netCDF twin, over the
// cells where both fields hold a value, checked against a computation of
// their own (weights from the edges of equal latitude bands, the land-sea
// mask read from its file here) and against the listing's own numbers.
#include "plot/metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "plot/land_mask_file.h"
#include "plot/twin_panels.h"
#include "stats/area_means.h"
#include "stats/difference_stats.h"
#include "support/temp_dir.h"
#include "twin_fixture.h"

namespace vantor::plot {
namespace {

constexpr double kPiHere = 3.14159265358979323846;

// The project's land-sea mask read straight from its file: true for land.
std::vector<bool> land_of_file() {
  std::ifstream in(VANTOR_SOURCE_DIR "/data/landmask_96x48.txt");
  std::vector<bool> land;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    for (const char c : line)
      if (c >= '0' && c <= '2') land.push_back(c != '0');
  }
  return land;
}

// What a straightforward computation gives over the common cells.
struct Plain {
  long long n = 0, n_ocean = 0, n_land = 0;
  double ref = 0, run = 0, ref_ocean = 0, run_ocean = 0, ref_land = 0, run_land = 0;
  double bias = 0, rmsd = 0, crmsd = 0, corr = 0, sd_ref = 0, sd_run = 0;
};

Plain plain(const std::vector<double>& a, const std::vector<double>& b, int nlon, int nlat,
            const std::vector<bool>& land) {
  Plain p;
  // Each row an equal band of latitude: its area from its edges.
  std::vector<double> w(static_cast<std::size_t>(nlat));
  for (int j = 0; j < nlat; ++j)
    w[static_cast<std::size_t>(j)] = std::sin((-90.0 + 180.0 * (j + 1) / nlat) * kPiHere / 180.0) -
                                     std::sin((-90.0 + 180.0 * j / nlat) * kPiHere / 180.0);
  double W = 0, Wo = 0, Wl = 0;
  for (int j = 0; j < nlat; ++j)
    for (int i = 0; i < nlon; ++i) {
      const std::size_t k = static_cast<std::size_t>(j * nlon + i);
      if (std::isnan(a[k]) || std::isnan(b[k])) continue;
      const double wk = w[static_cast<std::size_t>(j)];
      ++p.n;
      W += wk;
      p.ref += wk * a[k];
      p.run += wk * b[k];
      if (land[k]) {
        ++p.n_land;
        Wl += wk;
        p.ref_land += wk * a[k];
        p.run_land += wk * b[k];
      } else {
        ++p.n_ocean;
        Wo += wk;
        p.ref_ocean += wk * a[k];
        p.run_ocean += wk * b[k];
      }
    }
  p.ref /= W;
  p.run /= W;
  p.ref_ocean /= Wo;
  p.run_ocean /= Wo;
  p.ref_land /= Wl;
  p.run_land /= Wl;
  double va = 0, vb = 0, cov = 0, d2 = 0;
  for (int j = 0; j < nlat; ++j)
    for (int i = 0; i < nlon; ++i) {
      const std::size_t k = static_cast<std::size_t>(j * nlon + i);
      if (std::isnan(a[k]) || std::isnan(b[k])) continue;
      const double wk = w[static_cast<std::size_t>(j)] / W;
      va += wk * (a[k] - p.ref) * (a[k] - p.ref);
      vb += wk * (b[k] - p.run) * (b[k] - p.run);
      cov += wk * (a[k] - p.ref) * (b[k] - p.run);
      d2 += wk * (b[k] - a[k]) * (b[k] - a[k]);
    }
  p.bias = p.run - p.ref;
  p.rmsd = std::sqrt(d2);
  p.sd_ref = std::sqrt(va);
  p.sd_run = std::sqrt(vb);
  p.corr = cov / (p.sd_ref * p.sd_run);
  p.crmsd = std::sqrt(va + vb - 2.0 * cov);
  return p;
}

void expect_close(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << what;
}

double ref_field(int i, int j) {
  return 15.0 + 20.0 * std::sin(0.065 * j * 3.7) + 3.0 * std::cos(0.2 * i) + 0.01 * i * j;
}
double run_field(int i, int j) {
  return 14.2 + 18.5 * std::sin(0.065 * j * 3.7 + 0.1) + 2.0 * std::cos(0.21 * i + 0.3);
}

// Two runs against a reference, each without values in other cells: only the
// cells where both the run and the reference have a value count.
TEST(Metrics, OnlyTheCellsWhereBothHaveValuesCount) {
  vantor::test::TempDir dir;
  auto ref = test::twin_field(1, 1, "TS", "REFERENCE RUN", [](int i, int j) {
    return (i < 10 && j > 30) ? test::kNoValue : ref_field(i, j);  // a hole in the north-west
  });
  auto run1 = test::twin_field(1, 2, "TS", "RUN ONE", [](int i, int j) {
    return (j < 6 || (i > 50 && i < 60)) ? test::kNoValue : run_field(i, j);  // the south and a strip
  });
  auto run2 = test::twin_field(1, 3, "TS", "RUN TWO", [](int i, int j) { return run_field(i, j) + 0.3 * (i % 5); });
  test::write_twin_fixture(dir.file("data_gcm.nc"), {ref, run1, run2});

  const TwinPanels twin = read_twin_panels(dir.file("data_gcm.nc"));
  ASSERT_TRUE(twin.readable) << twin.why;
  ASSERT_EQ(twin.pages.at(1).size(), 3u) << "the zonal means are no panels";
  LandMask96 mask;
  read_land_mask(VANTOR_SOURCE_DIR "/data/landmask_96x48.txt", mask);
  const std::vector<MetricsRow> rows = metrics_rows(twin, mask);
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<bool> land = land_of_file();
  ASSERT_EQ(land.size(), 96u * 48u);

  const std::vector<double>* runs[] = {&run1.values, &run2.values};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const MetricsRow& r = rows[k];
    EXPECT_EQ(r.page, 1);
    EXPECT_EQ(r.panel, static_cast<int>(k) + 2);
    EXPECT_EQ(r.reference, "REFERENCE RUN");
    EXPECT_EQ(r.run, k == 0 ? "RUN ONE" : "RUN TWO");
    EXPECT_EQ(r.period, "mon: ANNUAL");
    EXPECT_EQ(r.level, "1(1000)");
    EXPECT_EQ(r.units, "degC");
    const Plain p = plain(ref.values, *runs[k], 96, 48, land);
    const ComparisonMetrics& m = r.m;
    EXPECT_EQ(m.points, p.n);
    EXPECT_EQ(m.ocean_points, p.n_ocean);
    EXPECT_EQ(m.land_points, p.n_land);
    expect_close(m.reference_globe, p.ref, "reference globe");
    expect_close(m.run_globe, p.run, "run globe");
    expect_close(m.reference_ocean, p.ref_ocean, "reference ocean");
    expect_close(m.run_ocean, p.run_ocean, "run ocean");
    expect_close(m.reference_land, p.ref_land, "reference land");
    expect_close(m.run_land, p.run_land, "run land");
    expect_close(m.bias, p.bias, "bias");
    expect_close(m.rmsd, p.rmsd, "rmsd");
    expect_close(m.crmsd, p.crmsd, "crmsd");
    expect_close(m.corr, p.corr, "corr");
    expect_close(m.reference_std, p.sd_ref, "reference std");
    expect_close(m.run_std, p.sd_run, "run std");
    expect_close(m.std_ratio, p.sd_run / p.sd_ref, "std ratio");
    // The relation of a Taylor diagram holds.
    expect_close(m.crmsd * m.crmsd,
                 m.run_std * m.run_std + m.reference_std * m.reference_std - 2.0 * m.run_std * m.reference_std * m.corr,
                 "law of cosines");
    expect_close(m.rmsd * m.rmsd, m.bias * m.bias + m.crmsd * m.crmsd, "rmsd from bias and crmsd");
  }
  // The holes differ: the two rows count different cells, and the reference's
  // mean differs between them.
  const long long both1 = 96 * 48 - 10 * 17 - (6 * 96 + 9 * 42) + 0;  // the holes do not meet
  EXPECT_EQ(rows[0].m.points, both1);
  EXPECT_EQ(rows[1].m.points, 96 * 48 - 10 * 17);
  EXPECT_GT(std::abs(rows[0].m.reference_globe - rows[1].m.reference_globe), 1e-3);
}

// A page of one panel compares nothing; a panel on another grid than its reference gives no row either.
TEST(Metrics, APageOfOnePanelGivesNoRow) {
  vantor::test::TempDir dir;
  test::write_twin_fixture(
      dir.file("data_gcm.nc"),
      {test::twin_field(1, 1, "TS", "ALONE", ref_field), test::twin_field(2, 1, "TS", "REF", ref_field),
       test::twin_field(2, 2, "TS", "OTHER GRID", ref_field, 128, 64), test::twin_field(2, 3, "TS", "RUN", run_field),
       test::twin_field(3, 1, "PRECIP", "ALONE AGAIN", run_field)});
  const TwinPanels twin = read_twin_panels(dir.file("data_gcm.nc"));
  ASSERT_TRUE(twin.readable) << twin.why;
  EXPECT_EQ(twin.pages.size(), 3u);
  const std::vector<MetricsRow> rows = metrics_rows(twin, LandMask96{});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].page, 2);
  EXPECT_EQ(rows[0].panel, 3);
  // Without a land-sea mask the ocean and land means have no value.
  EXPECT_TRUE(std::isnan(rows[0].m.run_ocean));
  EXPECT_TRUE(std::isnan(rows[0].m.reference_land));
  EXPECT_EQ(rows[0].m.points, 96 * 48);
}

// The numbers the listing prints (out_gcm and the twin's area_means and
// statistics) come out of the same fields as the metrics: formatted as the
// listing formats them, they are the same text.
TEST(Metrics, AgreeWithTheListingsNumbers) {
  std::vector<double> a(96 * 48), b(a.size());
  for (int j = 0; j < 48; ++j)
    for (int i = 0; i < 96; ++i) {
      a[static_cast<std::size_t>(j * 96 + i)] = ref_field(i, j);
      b[static_cast<std::size_t>(j * 96 + i)] = run_field(i, j);
    }
  // Holes as the listing's fields mark them (a failed read's flag) and as the twin does (NaN).
  std::vector<double> a_flag = a, b_flag = b;
  for (std::size_t k = 0; k < a.size(); k += 7) {
    a_flag[k] = kMissing;
    a[k] = test::kNoValue;
  }
  for (std::size_t k = 3; k < b.size(); k += 11) {
    b_flag[k] = kMissing;
    b[k] = test::kNoValue;
  }
  DifferenceStats listing;
  const std::string line = listing.docorrel_line(a_flag, b_flag, 96, 48);
  const ComparisonMetrics m = compare_fields(a, b, 96, 48, nullptr);
  char want[1024];
  std::snprintf(want, sizeof want, "dmean=%8.3f  rmsdf=%8.3f  corr=%8.3f", -m.bias, m.crmsd, m.corr);
  EXPECT_EQ(line, want);

  // The area means, where both fields have the same cells.
  LandMask96 mask;
  read_land_mask(VANTOR_SOURCE_DIR "/data/landmask_96x48.txt", mask);
  std::vector<std::int32_t> imap(a.size());
  for (std::size_t k = 0; k < imap.size(); ++k) imap[k] = mask.code[k];
  const ComparisonMetrics same = compare_fields(a, a, 96, 48, &mask);
  const std::string means = globmean_line(a_flag, imap, 96, 48);
  char globe[1024];
  std::snprintf(globe, sizeof globe, "globe=%8.3f ocn=%8.3f land=%8.3f", same.run_globe, same.run_ocean, same.run_land);
  EXPECT_EQ(means.substr(0, std::string(globe).size()), globe);
}

}  // namespace
}  // namespace vantor::plot
