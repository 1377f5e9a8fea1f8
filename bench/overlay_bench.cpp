// Building the overlay map of each grid pair the sample runs and the climatology use.
#include <benchmark/benchmark.h>

#include <memory>

#include "history/overlay_map.h"

namespace {

// The coarse grid is the 96 x 48 standard grid except for a grid with fewer
// longitudes, which is the coarse side of its pair (as the field fetch builds it).
void BM_SetmapPair(benchmark::State& state) {
  const int nlon = static_cast<int>(state.range(0));
  const int nlat = static_cast<int>(state.range(1));
  auto map = std::make_unique<vantor::OverlayMap>();
  for (auto _ : state) {
    map->setmap(1, 1, 1, 1, 0);  // another pair first, so that every setmap builds
    if (nlon >= 96) {
      map->setmap(96, 48, nlon, nlat, 0);
    } else {
      map->setmap(nlon, nlat, 96, 48, 0);
    }
    benchmark::DoNotOptimize(map->NOVL());
  }
}
BENCHMARK(BM_SetmapPair)
    ->Args({96, 48})
    ->Args({48, 40})
    ->Args({128, 64})
    ->Args({192, 96})
    ->Args({360, 180})
    ->Args({720, 360})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
