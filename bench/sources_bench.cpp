// Benchmarks of the other-source readers: a year of monthly CRU panels and a 10-member CCC ensemble.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sources/ccc_file_writer.h"
#include "sources/ccc_reader.h"
#include "sources/cru_file_writer.h"
#include "sources/cru_reader.h"
#include "support/temp_dir.h"
#include "text/arrays.h"

namespace vantor {
namespace {

// One temperature climatology file, written once for all CRU benchmarks.
struct CruData {
  test::TempDir dir;
  SiteConfig site;
  OverlayMap map;
  CruData() {
    site.climatology_dir = dir.path().string();
    std::filesystem::create_directories(dir.file("Cru"));
    test::write_cru_file(dir.file("Cru/ctmp8190.dat"), [](int m, int i, int j) {
      return j < 40 ? -9999 : static_cast<int>(10 * m + (i * 7 + j * 13) % 300 - 150);
    });
    map.setmap(kStdLon, kStdLat, 720, 360, 0);  // the overlay map is built once per run
  }
};

CruData& cru_data() {
  static CruData data;
  return data;
}

// Twelve monthly panels of a fresh run: every month parsed once, then averaged onto 96 x 48.
void BM_CruYearFirstTime(benchmark::State& state) {
  CruData& d = cru_data();
  for (auto _ : state) {
    auto cru = std::make_unique<CruReader>(d.site, d.map);
    for (int m = 1; m <= 12; ++m) benchmark::DoNotOptimize(cru->getcru("TOBS", m, 0).field[100]);
  }
}
BENCHMARK(BM_CruYearFirstTime)->Unit(benchmark::kMillisecond);

// The same twelve panels again later in the run: the parsed months are kept.
void BM_CruYearAgain(benchmark::State& state) {
  CruData& d = cru_data();
  CruReader cru(d.site, d.map);
  cru.getcru("TOBS", 0, 0);
  for (auto _ : state) {
    for (int m = 1; m <= 12; ++m) benchmark::DoNotOptimize(cru.getcru("TOBS", m, 1).field[100]);
  }
}
BENCHMARK(BM_CruYearAgain)->Unit(benchmark::kMillisecond);

// Building the overlay map of 96 x 48 against 720 x 360, which a run does once
// when the reader keeps the pair (or again whenever a shared map held another pair).
void BM_CruOverlayMapBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto map = std::make_unique<OverlayMap>();
    map->setmap(kStdLon, kStdLat, 720, 360, 0);
    benchmark::DoNotOptimize(map.get());
  }
}
BENCHMARK(BM_CruOverlayMapBuild)->Unit(benchmark::kMillisecond);

// Ten members of ten-level and single-level CCC fields.
struct CccData {
  test::TempDir dir;
  RunCatalogue cat;
  CccData() {
    for (int s = 1; s <= 10; ++s) {
      cat.slot(s) = dir.file("run" + std::to_string(s));
      test::write_ccc_file(cat.slot(s).str() + "_te.mon", {.levels = 10},
                           [s](int m, int l, int i, int j) { return 200.0 + s + m + l + 0.01 * i * j; });
      test::write_ccc_file(cat.slot(s).str() + "_gt.mon", {.nx = 97},
                           [s](int m, int, int i, int j) { return 250.0 + s + m + 0.01 * i * j; });
    }
  }
};

CccData& ccc_data() {
  static CccData data;
  return data;
}

void ccc_ensemble(benchmark::State& state, const char* code, int iper, int level) {
  CccData& d = ccc_data();
  CccReader ccc(d.cat);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ccc.readfielccc(code, {vantor::Name8("CCC"), iper, -10, level}).field[100]);
  }
}

// Annual mean of a ten-level field at level 5 (120 of the 1200 records of a member used).
void BM_CccEnsemble10LevelAnnual(benchmark::State& state) { ccc_ensemble(state, "te", 0, 5); }
BENCHMARK(BM_CccEnsemble10LevelAnnual)->Unit(benchmark::kMillisecond);

// Annual mean of a single-level field (every record of a member used).
void BM_CccEnsembleSurfaceAnnual(benchmark::State& state) { ccc_ensemble(state, "gt", 0, 1); }
BENCHMARK(BM_CccEnsembleSurfaceAnnual)->Unit(benchmark::kMillisecond);

// One month of a single-level field.
void BM_CccEnsembleSurfaceJanuary(benchmark::State& state) { ccc_ensemble(state, "gt", 1, 1); }
BENCHMARK(BM_CccEnsembleSurfaceJanuary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor

BENCHMARK_MAIN();
