// Timings of the overlay map, the regridding and the field fetch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/run_catalogue.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "support/read_value.h"

namespace {

using vantor::OverlayMap;

// Building the map of the half-degree pair (the size change forces a rebuild each time).
void BM_SetmapHalfDegree(benchmark::State& state) {
  auto map = std::make_unique<OverlayMap>();
  for (auto _ : state) {
    map->setmap(1, 1, 1, 1, 0);
    map->setmap(96, 48, 720, 360, 0);
    // Reading NOVL() through DoNotOptimize keeps each build's result in use, so the compiler
    // cannot drop the setmap calls.
    benchmark::DoNotOptimize(map->NOVL());
  }
}
BENCHMARK(BM_SetmapHalfDegree)->Unit(benchmark::kMillisecond);

void BM_Ltog2HalfDegree(benchmark::State& state) {
  auto map = std::make_unique<OverlayMap>();
  map->setmap(96, 48, 720, 360, 0);
  // g holds the 96 x 48 = 4608 cells of the coarse grid, and l holds the 720 x 360 cells of the
  // fine grid.
  std::vector<double> l(720 * 360), g(4608);
  // Every 17th cell (c = 0, 17, 34, ...) gets -9999.0, the marker passed to ltog2, so the timing
  // includes the skipping of missing cells.
  for (std::size_t c = 0; c < l.size(); ++c) l[c] = c % 17 == 0 ? -9999.0 : std::sin(0.001 * static_cast<double>(c));
  for (auto _ : state) {
    map->setmap(96, 48, 720, 360, 0);  // the usual call before each use: free
    map->ltog2(l.data(), g.data(), 0, {96, 48, 720, 360}, -9999.0);
    benchmark::DoNotOptimize(g.data());
  }
}
BENCHMARK(BM_Ltog2HalfDegree)->Unit(benchmark::kMicrosecond);

void BM_Ltog192x96(benchmark::State& state) {
  auto map = std::make_unique<OverlayMap>();
  map->setmap(96, 48, 192, 96, 0);
  // This grid is 192 x 96 = 18432 cells with no missing cells, and ltog takes no marker.
  std::vector<double> l(192 * 96), g(4608);
  for (std::size_t c = 0; c < l.size(); ++c) l[c] = std::sin(0.01 * static_cast<double>(c));
  for (auto _ : state) {
    map->setmap(96, 48, 192, 96, 0);
    map->ltog(l.data(), g.data(), 0, {96, 48, 192, 96});
    benchmark::DoNotOptimize(g.data());
  }
}
BENCHMARK(BM_Ltog192x96)->Unit(benchmark::kMicrosecond);

// Annual mean of 12 monthly samples of one level of a 128 x 64 x 18-level variable.
void BM_FetchAnnualMean128x64(benchmark::State& state) {
  vantor::test::TempDir dir;
  vantor::test::HistoryDesc d;
  d.nlon = 128;
  d.nlat = 64;
  // The 18 levels run from 1000 down to 150 in steps of 50.
  for (int k = 0; k < 18; ++k) d.levels.push_back(1000.0 - 50.0 * k);
  d.times = vantor::test::monthly_times();
  d.vars.push_back({"T", "K", [](int i, int j, int k, int t) { return 200.0 + i * 0.1 + j + k + t; },
                    vantor::test::Shape::Levels});
  vantor::RunCatalogue cat;
  vantor::SiteConfig site;
  site.run_dir = dir.path().string();
  vantor::init_catalogue(cat, site);
  // Slot 1 holds the base path, and the history file is written at that path plus ".nc" before the
  // reader is made.
  cat.slot(1) = dir.file("run1");
  vantor::test::write_history(dir.file("run1.nc"), d);
  auto map = std::make_unique<OverlayMap>();
  vantor::HistoryReader reader(cat, *map);
  auto field = std::make_unique<vantor::Field>();
  auto imap = std::make_unique<vantor::LandMask>();
  vantor::Units30 units;
  int nlon = 0, nlat = 0;
  vantor::SourceDescription source;
  for (auto _ : state) {
    // Period 0 asks for the mean over the samples, at level 9; the same file is read again on
    // every iteration.
    vantor::test::take(reader.readfiel2({vantor::Name8("T"), 0, 1, 9}), field->data(), *imap, units, nlon, nlat, source);
    benchmark::DoNotOptimize(field->data());
  }
}
BENCHMARK(BM_FetchAnnualMean128x64)->Unit(benchmark::kMicrosecond);

}  // namespace

// BENCHMARK_MAIN supplies the main that runs every benchmark registered above.
BENCHMARK_MAIN();
