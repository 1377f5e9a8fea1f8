// The models, grids, variables and file names of the CMIP-style runs.
#include "sample/cmip_models.h"

#include <cmath>

#include "history/grid_catalogue.h"

namespace vantor::sample {

namespace {

// Multiplying radians by kDeg gives degrees; dividing a degree value by it gives radians, as the
// sine weights below do.
constexpr double kDeg = 180.0 / 3.14159265358979323846;

// Only the month is zero-padded, so (1950, 1) gives "195001" and (2014, 12) gives "201412".
std::string yyyymm(int year, int month) {
  return std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month);
}

}  // namespace

// The function-local static is built on the first call, and every later call returns the same
// vector.
const std::vector<CmipModel>& cmip_models() {
  static const std::vector<CmipModel> models{
      {"modelA", 48, 24, false, true, RunClimate{71, 1.2, false}, "500 km"},
      {"modelB", 64, 32, true, false, RunClimate{72, 1.6, false}, "500 km"},
  };
  return models;
}

const std::array<CmipVariable, 4>& cmip_monthly_variables() {
  static const std::array<CmipVariable, 4> vars{{
      {CmipVar::tas, "tas", "air_temperature", "Near-Surface Air Temperature", "K", false},
      {CmipVar::pr, "pr", "precipitation_flux", "Precipitation", "kg m-2 s-1", false},
      {CmipVar::ps, "ps", "surface_air_pressure", "Surface Air Pressure", "Pa", false},
      {CmipVar::ta, "ta", "air_temperature", "Air Temperature", "K", true},
  }};
  return vars;
}

CmipGrid cmip_grid(const CmipModel& m) {
  CmipGrid g;
  // For modelA's 48 longitudes, dlon is 7.5: the centres run 0, 7.5, …, 352.5, and the first bound
  // pair is (-3.75, 3.75).
  const double dlon = 360.0 / m.nlon;
  for (int i = 0; i < m.nlon; ++i) {
    g.lon.push_back(i * dlon);
    g.lon_bnds.push_back((i - 0.5) * dlon);
    g.lon_bnds.push_back((i + 0.5) * dlon);
  }
  // South first, then turned where the model stores its rows north first.
  std::vector<double> lat(static_cast<std::size_t>(m.nlat)), edge(static_cast<std::size_t>(m.nlat) + 1);
  // Only the Gaussian branch fills the weights through grid_latitudes; the equal-spaced branch
  // computes them itself.
  g.weight.assign(static_cast<std::size_t>(m.nlat), 0.0);
  if (m.gaussian) {
    grid_latitudes(m.nlat, lat.data(), g.weight.data());
    // grid_latitudes returns radians here, since each value is scaled to degrees right after.
    for (auto& v : lat) v *= kDeg;
    edge.front() = -90.0;
    edge.back() = 90.0;
    // The inner edges are midpoints between neighbouring centres, and the poles close the outer
    // rows.
    for (std::size_t j = 1; j < lat.size(); ++j) edge[j] = 0.5 * (lat[j - 1] + lat[j]);
  } else {
    const double dlat = 180.0 / m.nlat;
    // For 24 rows, dlat is 7.5: the edges are -90, -82.5, …, 90 and the centres -86.25, …, 86.25.
    for (std::size_t j = 0; j <= lat.size(); ++j) edge[j] = -90.0 + static_cast<double>(j) * dlat;
    for (std::size_t j = 0; j < lat.size(); ++j) {
      lat[j] = 0.5 * (edge[j] + edge[j + 1]);
      // Each weight is the sine difference across its row, so the rows sum to sin 90° - sin(-90°)
      // = 2.
      g.weight[j] = std::sin(edge[j + 1] / kDeg) - std::sin(edge[j] / kDeg);
    }
  }
  for (std::size_t k = 0; k < lat.size(); ++k) {
    // With north_first, output row k takes source row n-1-k and writes its bounds north edge
    // first. The weights are not reordered and stay south first.
    const std::size_t j = m.north_first ? lat.size() - 1 - k : k;
    g.lat.push_back(lat[j]);
    g.lat_bnds.push_back(m.north_first ? edge[j + 1] : edge[j]);
    g.lat_bnds.push_back(m.north_first ? edge[j] : edge[j + 1]);
  }
  return g;
}

// For example, tas of modelA in the chunk {1850, 1949} gives
// "tas_Amon_modelA_historical_r1i1p1f1_gn_185001-194912.nc".
std::string cmip_monthly_file(const CmipModel& m, const CmipVariable& v, const CmipChunk& c) {
  return std::string(v.name) + "_Amon_" + m.name + "_historical_r1i1p1f1_gn_" + yyyymm(c.first_year, 1) + "-" +
         yyyymm(c.last_year, 12) + ".nc";
}

std::string cmip_fixed_file(const CmipModel& m) { return "sftlf_fx_" + m.name + "_historical_r1i1p1f1_gn.nc"; }

std::vector<std::string> cmip_file_names(const CmipModel& m) {
  std::vector<std::string> names;
  // The variables form the outer loop and the chunks the inner one: 4 × 2 monthly names, then the
  // fixed file, for 9 in all.
  for (const CmipVariable& v : cmip_monthly_variables()) {
    for (const CmipChunk& c : kCmipChunks) names.push_back(cmip_monthly_file(m, v, c));
  }
  names.push_back(cmip_fixed_file(m));
  return names;
}

}  // namespace vantor::sample
