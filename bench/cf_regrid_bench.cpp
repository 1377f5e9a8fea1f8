// Building and applying the area-conservative map from a grid given by its
// cell edges onto the standard grid, for grids of the sizes reanalyses and
// climate-model archives use.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "history/cf_regrid.h"

namespace {

// Edges of an nlon x nlat grid whose first column is centred on longitude 0
// and whose rows run from pole to pole (with an odd count, the first and last
// rows are centred on the poles and their outer edges lie beyond them).
void edges(int nlon, int nlat, std::vector<double>& lon, std::vector<double>& lat) {
  lon.resize(static_cast<std::size_t>(nlon) + 1);
  lat.resize(static_cast<std::size_t>(nlat) + 1);
  const double dl = 360.0 / nlon;
  for (int k = 0; k <= nlon; ++k) lon[static_cast<std::size_t>(k)] = (k - 0.5) * dl;
  const bool poles = nlat % 2 == 1;
  const double dp = poles ? 180.0 / (nlat - 1) : 180.0 / nlat;
  for (int k = 0; k <= nlat; ++k) lat[static_cast<std::size_t>(k)] = -90.0 + (poles ? k - 0.5 : k) * dp;
}

void BM_CfRegridBuild(benchmark::State& state) {
  std::vector<double> lon, lat;
  edges(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), lon, lat);
  for (auto _ : state) {
    const vantor::CfRegrid map(lon, lat, "bench");
    benchmark::DoNotOptimize(map.target_size());
  }
}

void BM_CfRegridApply(benchmark::State& state) {
  std::vector<double> lon, lat;
  edges(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), lon, lat);
  const vantor::CfRegrid map(lon, lat, "bench");
  std::vector<double> field(map.source_size());
  for (std::size_t c = 0; c < field.size(); ++c)
    field[c] = (c % 97 == 0) ? -1.0e20 : 250.0 + 0.001 * static_cast<double>(c % 1000);
  std::vector<double> out(map.target_size());
  for (auto _ : state) {
    map.apply(field, out, -999.0);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(field.size()));
}

BENCHMARK(BM_CfRegridBuild)->Args({192, 144})->Args({1440, 721})->Args({3600, 1800})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CfRegridApply)->Args({192, 144})->Args({1440, 721})->Args({3600, 1800})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
