// Writer of the storm-filter files.
#include "sample/storm_filter_files.h"

#include <cmath>
#include <cstdio>

#include "sample/sample_climate.h"
#include "sample/sample_paths.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor::sample {

namespace {

// Storm-track intensity: strongest over the winter oceans downstream of the continents.
double track(double lat, double lon, double land, bool winter_north, double shift) {
  // The northern track is centred at 45 + shift and the southern at -(50 + shift), so a positive
  // shift moves both tracks poleward.
  const double north = std::fabs(lat - (45.0 + shift));
  const double south = std::fabs(lat + (50.0 + shift));
  // The northern amplitude is 48 when winter_north is true and 22 otherwise, weighted by bumps
  // centred on longitudes 180 and 320. At 11 degrees from the track the Gaussian factor is e^-1,
  // about 0.37.
  const double nh = (winter_north ? 48.0 : 22.0) *
                    (0.45 + 0.55 * (bump(lon_diff(lon, 180.0), 35.0) + bump(lon_diff(lon, 320.0), 30.0))) *
                    std::exp(-(north / 11.0) * (north / 11.0));
  const double sh = (winter_north ? 34.0 : 44.0) * (0.8 + 0.2 * std::cos((lon - 60.0) * 3.14159265358979323846 / 180.0)) *
                    std::exp(-(south / 12.0) * (south / 12.0));
  // Full land (land = 1) cuts the track part by a quarter. Far from both tracks, the value falls
  // to the floor of 8.
  return 8.0 + (nh + sh) * (1.0 - 0.25 * land);
}

void write_file(const std::string& path, const std::string& title, const SampleGrid& g, bool winter_north, double shift) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw Fatal(" *** Error: cannot create " + path);
  std::string buf = title + "\n";
  const int n = g.points();
  for (int p = 0; p < n; ++p) {
    // The point index runs longitude fastest: with 96 columns, p = 100 gives i = 4 and j = 1.
    const int i = p % g.nlon;
    const int j = p / g.nlon;
    append_fixed(buf, track(g.lat[static_cast<std::size_t>(j)], g.lon[static_cast<std::size_t>(i)], g.land[static_cast<std::size_t>(p)],
                            winter_north, shift),
                 10, 3);
    // A newline follows every eighth value. A last, partial line gets one from the check after the
    // loop, and 96 x 48 = 4608 values fill exactly 576 lines, so that check adds nothing.
    if ((p + 1) % 8 == 0) buf += '\n';
  }
  if (n % 8 != 0) buf += '\n';
  // The whole file is built in memory and written in one call. The fclose result is then the only
  // write check.
  std::fwrite(buf.data(), 1, buf.size(), out);
  if (std::fclose(out) != 0) throw Fatal(" *** Error: cannot write " + path);
}

}  // namespace

void write_storm_filter_files(const std::string& dir, const SampleGrid& g) {
  // Both run directories are made before any file is opened, since fopen does not create
  // directories.
  for (const char* sub : {"/Runpresa", "/Run34m2a"}) make_directories(dir + sub);
  write_file(dir + "/Runpresa/stormfilt.pres.djf.dat", "storm filter, present-day control, DJF, z500 (m)", g, true, 0.0);
  write_file(dir + "/Runpresa/stormfilt.pres.jja.dat", "storm filter, present-day control, JJA, z500 (m)", g, false, 0.0);
  // The warm run is the control with a shift of 3 degrees.
  write_file(dir + "/Run34m2a/stormfilt.34m2a.djf.dat", "storm filter, warm run 34m2a, DJF, z500 (m)", g, true, 3.0);
  write_file(dir + "/Run34m2a/stormfilt.34m2a.jja.dat", "storm filter, warm run 34m2a, JJA, z500 (m)", g, false, 3.0);
}

}  // namespace vantor::sample
