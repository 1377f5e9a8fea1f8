// Writer of the three 720 x 360 x 12 climatology files.
#include "sample/cru_files.h"

#include <cstdio>
#include <vector>

#include "sample/observed_climate.h"
#include "sample/sample_climate.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor::sample {

namespace {

// 720 × 360 cells of half a degree.
constexpr int kLon = 720;
constexpr int kLat = 360;
constexpr int kMissing = -9999;

long long stored(double v) { return round_half_away(v); }

}  // namespace

void write_cru_files(const std::string& dir, const SampleGrid& s) {
  // The standard-grid fields are computed once and then interpolated to each half-degree cell as
  // that cell is written.
  const SampleGrid f = derived_grid(s, kLon, kLat);
  const StandardInterpolation interp(s, f);
  // Land where the smooth land fraction reaches one half; no data for Antarctica.
  std::vector<char> land(static_cast<std::size_t>(f.points()));
  for (int j = 0; j < kLat; ++j) {
    for (int i = 0; i < kLon; ++i) {
      // Land needs a smoothed land fraction of at least 0.5 and a centre north of 60°S, so the row
      // at -59.75 is kept.
      land[f.index(i, j)] = f.land[f.index(i, j)] >= 0.5 && f.lat[static_cast<std::size_t>(j)] > -60.0;
    }
  }
  // The observed climate on the standard grid, month by month.
  RunMonths months;
  // A default-constructed RunClimate gives the months from which all three quantities are taken.
  compute_run(s, RunClimate{}, months);
  // Only temperature goes through observed_air_temperature; precipitation and cloud come straight
  // from the month states.
  std::vector<std::vector<double>> tobs(12, std::vector<double>(static_cast<std::size_t>(s.points())));
  for (int m = 0; m < 12; ++m) {
    for (int j = 0; j < s.nlat; ++j) {
      for (int i = 0; i < s.nlon; ++i) {
        const std::size_t p = s.index(i, j);
        tobs[static_cast<std::size_t>(m)][p] = observed_air_temperature(
            months[static_cast<std::size_t>(m)].ts2[p], s.lat[static_cast<std::size_t>(j)], s.lon[static_cast<std::size_t>(i)], s.land[p],
            months[static_cast<std::size_t>(m)].day);
      }
    }
  }

  struct Quantity {
    const char* file;
    const char* header;
  };
  const Quantity qs[3] = {{"ctmp8190.dat", "mean temperature (0.1 degC)"},
                          {"cpre8190.dat", "precipitation (0.1 mm/day)"},
                          {"ccld8190.dat", "cloud cover (0.01)"}};
  std::string line;
  // Each line holds five characters per cell plus the newline.
  line.reserve(kLon * 5 + 1);
  for (int q = 0; q < 3; ++q) {
    const std::string path = dir + "/" + qs[q].file;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw Fatal(" *** Error: cannot create " + path);
    const std::string head = std::string("Observed 0.5 degree climatology 1981-1990: ") + qs[q].header + "\n" +
                             "720 x 360 cells from 0.25E and 89.75N, 12 months, -9999 where there is no data\n";
    std::fwrite(head.data(), 1, head.size(), out);
    for (int m = 0; m < 12; ++m) {
      const MonthState& ms = months[static_cast<std::size_t>(m)];
      // q selects the field and, below, its scale: 0 temperature, 1 precipitation, 2 cloud.
      const std::vector<double>& field = q == 0 ? tobs[static_cast<std::size_t>(m)] : (q == 1 ? ms.precip : ms.cloud);
      // Rows are written from j = kLat - 1 down, so the northernmost row comes first, as the
      // header states.
      for (int j = kLat - 1; j >= 0; --j) {
        line.clear();
        for (int i = 0; i < kLon; ++i) {
          long long v = kMissing;
          if (land[f.index(i, j)]) {
            const double x = interp.at(field, i, j);
            // For example, 288.15 K becomes 150; 2.34 mm/day becomes 23 after rounding; cloud 0.62
            // becomes 62.
            v = q == 0 ? stored((x - 273.15) * 10.0) : (q == 1 ? stored(x * 10.0) : stored(x * 100.0));
          }
          // -9999 fills the five-column width exactly, so every line has the same length.
          append_int(line, v, 5);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
      }
    }
    // Errors in buffered writes surface at fclose and are reported as a write failure for that
    // file.
    if (std::fclose(out) != 0) throw Fatal(" *** Error: cannot write " + path);
  }
}

}  // namespace vantor::sample
