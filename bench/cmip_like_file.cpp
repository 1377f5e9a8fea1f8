// The inputs of bench/cmip_like.sh: a monthly near-surface temperature file
// written the way climate-model archives write theirs, and the description
// of the 96 x 48 standard grid for CDO.
//
//   vantor-cmip-like FILE.nc GRID.txt
//
// FILE.nc: 192 x 144 cells (longitudes from a first centre at 0 eastward in
// steps of 1.875, latitudes from 89.375 north to -89.375 in steps of 1.25),
// both with bounds; 120 monthly samples (2005-01 .. 2014-12) in "days since
// 1850-01-01" on the noleap calendar, mid-month, with time bounds; the
// variable tas (single precision, K, standard name air_temperature, on the
// scalar coordinate height = 2 m, _FillValue and missing_value 1e20; vantor
// reads it for its field TS2 by the CMIP name) in
// netCDF-4, chunked one time sample per chunk, shuffled and deflated at
// level 1. The values are a smooth climate (pole-to-equator contrast,
// seasonal cycle, a wave along each latitude circle) plus a deterministic
// noise of a few tenths of a kelvin, so the data compress about as real
// output does.
//
// GRID.txt: the standard grid as vantor places it (cell centres from the
// grid catalogue, edges as the overlap map takes them), in CDO's grid
// description form.
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "history/cf_regrid.h"
#include "history/grid_catalogue.h"

namespace {

constexpr int kLon = 192, kLat = 144, kMonths = 120, kFirstYear = 2005;
constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr std::size_t kPoints = static_cast<std::size_t>(kLon) * kLat;

void check(int status, const char* what) {
  if (status != NC_NOERR) {
    std::fprintf(stderr, "vantor-cmip-like: %s: %s\n", what, nc_strerror(status));
    std::exit(1);
  }
}

void text(int ncid, int vid, const char* name, const std::string& value) {
  check(nc_put_att_text(ncid, vid, name, value.size(), value.c_str()), name);
}

// A deterministic pseudo-random value in [-0.5, 0.5).
double noise(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return static_cast<double>(k >> 11) / 9007199254740992.0 - 0.5;
}

void write_file(const char* path) {
  int nc = -1;
  check(nc_create(path, NC_NETCDF4 | NC_CLOBBER, &nc), path);
  int dtime = -1, dlat = -1, dlon = -1, dbnds = -1;
  check(nc_def_dim(nc, "time", NC_UNLIMITED, &dtime), "time");
  check(nc_def_dim(nc, "lat", kLat, &dlat), "lat");
  check(nc_def_dim(nc, "lon", kLon, &dlon), "lon");
  check(nc_def_dim(nc, "bnds", 2, &dbnds), "bnds");

  int vtime = -1, vtb = -1, vlat = -1, vlatb = -1, vlon = -1, vlonb = -1, vheight = -1, vtas = -1;
  int dims2[2] = {dtime, dbnds};
  check(nc_def_var(nc, "time", NC_DOUBLE, 1, &dtime, &vtime), "time");
  text(nc, vtime, "bounds", "time_bnds");
  text(nc, vtime, "units", "days since 1850-01-01");
  text(nc, vtime, "calendar", "noleap");
  text(nc, vtime, "axis", "T");
  text(nc, vtime, "long_name", "time");
  text(nc, vtime, "standard_name", "time");
  check(nc_def_var(nc, "time_bnds", NC_DOUBLE, 2, dims2, &vtb), "time_bnds");
  check(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dlat, &vlat), "lat");
  text(nc, vlat, "bounds", "lat_bnds");
  text(nc, vlat, "units", "degrees_north");
  text(nc, vlat, "axis", "Y");
  text(nc, vlat, "long_name", "Latitude");
  text(nc, vlat, "standard_name", "latitude");
  dims2[0] = dlat;
  check(nc_def_var(nc, "lat_bnds", NC_DOUBLE, 2, dims2, &vlatb), "lat_bnds");
  check(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dlon, &vlon), "lon");
  text(nc, vlon, "bounds", "lon_bnds");
  text(nc, vlon, "units", "degrees_east");
  text(nc, vlon, "axis", "X");
  text(nc, vlon, "long_name", "Longitude");
  text(nc, vlon, "standard_name", "longitude");
  dims2[0] = dlon;
  check(nc_def_var(nc, "lon_bnds", NC_DOUBLE, 2, dims2, &vlonb), "lon_bnds");
  check(nc_def_var(nc, "height", NC_DOUBLE, 0, nullptr, &vheight), "height");
  text(nc, vheight, "units", "m");
  text(nc, vheight, "axis", "Z");
  text(nc, vheight, "positive", "up");
  text(nc, vheight, "long_name", "height");
  text(nc, vheight, "standard_name", "height");

  const int dims3[3] = {dtime, dlat, dlon};
  check(nc_def_var(nc, "tas", NC_FLOAT, 3, dims3, &vtas), "tas");
  const std::size_t chunks[3] = {1, kLat, kLon};
  check(nc_def_var_chunking(nc, vtas, NC_CHUNKED, chunks), "tas chunking");
  check(nc_def_var_deflate(nc, vtas, 1, 1, 1), "tas deflate");
  const float fill = 1.0e20f;
  check(nc_def_var_fill(nc, vtas, 0, &fill), "tas _FillValue");
  check(nc_put_att_float(nc, vtas, "missing_value", NC_FLOAT, 1, &fill), "missing_value");
  text(nc, vtas, "standard_name", "air_temperature");
  text(nc, vtas, "long_name", "Near-Surface Air Temperature");
  text(nc, vtas, "comment", "near-surface (usually, 2 meter) air temperature");
  text(nc, vtas, "units", "K");
  text(nc, vtas, "cell_methods", "area: time: mean");
  text(nc, vtas, "cell_measures", "area: areacella");
  text(nc, vtas, "coordinates", "height");

  text(nc, NC_GLOBAL, "Conventions", "CF-1.7 CMIP-6.2");
  text(nc, NC_GLOBAL, "title", "Synthetic monthly near-surface air temperature, 2005-2014");
  text(nc, NC_GLOBAL, "frequency", "mon");
  text(nc, NC_GLOBAL, "table_id", "Amon");
  text(nc, NC_GLOBAL, "variable_id", "tas");
  text(nc, NC_GLOBAL, "grid", "regular 1.875 x 1.25 degree longitude-latitude grid");
  text(nc, NC_GLOBAL, "nominal_resolution", "250 km");
  check(nc_enddef(nc), "enddef");

  // Coordinates and bounds.
  std::vector<double> lon(kLon), lonb(2 * kLon), lat(kLat), latb(2 * kLat);
  for (int i = 0; i < kLon; ++i) {
    lon[static_cast<std::size_t>(i)] = 1.875 * i;
    lonb[2 * static_cast<std::size_t>(i)] = 1.875 * i - 0.9375;
    lonb[2 * static_cast<std::size_t>(i) + 1] = 1.875 * i + 0.9375;
  }
  for (int j = 0; j < kLat; ++j) {
    const double c = 89.375 - 1.25 * j;  // north to south
    lat[static_cast<std::size_t>(j)] = c;
    latb[2 * static_cast<std::size_t>(j)] = c + 0.625;
    latb[2 * static_cast<std::size_t>(j) + 1] = c - 0.625;
  }
  check(nc_put_var_double(nc, vlon, lon.data()), "lon");
  check(nc_put_var_double(nc, vlonb, lonb.data()), "lon_bnds");
  check(nc_put_var_double(nc, vlat, lat.data()), "lat");
  check(nc_put_var_double(nc, vlatb, latb.data()), "lat_bnds");
  const double two = 2.0;
  check(nc_put_var_double(nc, vheight, &two), "height");

  // Months of the noleap calendar: mid-month times and month bounds.
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<double> t(kMonths), tb(2 * kMonths);
  double start = 365.0 * (kFirstYear - 1850);
  for (int k = 0; k < kMonths; ++k) {
    const double len = kDays[k % 12];
    tb[2 * static_cast<std::size_t>(k)] = start;
    tb[2 * static_cast<std::size_t>(k) + 1] = start + len;
    t[static_cast<std::size_t>(k)] = start + 0.5 * len;
    start += len;
  }

  // The field, one sample at a time (rows north to south, longitude fastest).
  std::vector<float> slice(kPoints);
  for (int k = 0; k < kMonths; ++k) {
    const double season = std::cos(2.0 * std::numbers::pi * ((k % 12) + 0.5 - 1.0) / 12.0);  // +1 in mid-January
    const double trend = 0.02 * (k / 12);
    for (int j = 0; j < kLat; ++j) {
      const double phi = lat[static_cast<std::size_t>(j)] / kDeg;
      const double s = std::sin(phi);
      const double base = 300.0 - 45.0 * s * s - 10.0 * s * s * s * s - 12.0 * s * season;
      for (int i = 0; i < kLon; ++i) {
        const double lam = lon[static_cast<std::size_t>(i)] / kDeg;
        const double wave = 6.0 * std::cos(phi) * std::sin(2.0 * lam + 3.0 * phi) * (0.6 + 0.4 * season);
        const std::size_t p = static_cast<std::size_t>(j) * kLon + static_cast<std::size_t>(i);
        const double n = 0.6 * noise(static_cast<std::uint64_t>(k) * kPoints + p);
        slice[p] = static_cast<float>(base + wave + trend + n);
      }
    }
    const std::size_t st[3] = {static_cast<std::size_t>(k), 0, 0}, ct[3] = {1, kLat, kLon};
    check(nc_put_vara_float(nc, vtas, st, ct, slice.data()), "tas");
    const std::size_t st1[1] = {static_cast<std::size_t>(k)}, one[1] = {1};
    check(nc_put_vara_double(nc, vtime, st1, one, &t[static_cast<std::size_t>(k)]), "time");
    const std::size_t st2[2] = {static_cast<std::size_t>(k), 0}, ct2[2] = {1, 2};
    check(nc_put_vara_double(nc, vtb, st2, ct2, &tb[2 * static_cast<std::size_t>(k)]), "time_bnds");
  }
  check(nc_close(nc), path);
}

void write_grid(const char* path) {
  const vantor::RegridTarget target = vantor::RegridTarget::standard();
  const int nlon = target.nlon(), nlat = target.nlat();
  std::vector<double> phi(static_cast<std::size_t>(nlat)), w(static_cast<std::size_t>(nlat));
  std::vector<double> lam(static_cast<std::size_t>(nlon)), b(static_cast<std::size_t>(nlon) + 1);
  vantor::grid_latitudes(nlat, phi.data(), w.data());
  vantor::grid_longitudes(nlon, false, lam.data(), b.data());
  std::ofstream o(path);
  o.precision(15);
  o << "gridtype = lonlat\ngridsize = " << nlon * nlat << "\nxsize = " << nlon << "\nysize = " << nlat
    << "\nxname = lon\nxunits = degrees_east\nyname = lat\nyunits = degrees_north\nxvals =";
  for (double v : lam) o << ' ' << v * kDeg;
  o << "\nxbounds =";
  for (int i = 0; i < nlon; ++i) {
    o << ' ' << target.lon_edges[static_cast<std::size_t>(i)] * kDeg << ' '
      << target.lon_edges[static_cast<std::size_t>(i) + 1] * kDeg;
  }
  o << "\nyvals =";
  for (double v : phi) o << ' ' << v * kDeg;
  o << "\nybounds =";
  for (int j = 0; j < nlat; ++j) {
    const double s0 = std::clamp(target.sin_lat_edges[static_cast<std::size_t>(j)], -1.0, 1.0);
    const double s1 = std::clamp(target.sin_lat_edges[static_cast<std::size_t>(j) + 1], -1.0, 1.0);
    o << ' ' << std::asin(s0) * kDeg << ' ' << std::asin(s1) * kDeg;
  }
  o << '\n';
  if (!o) {
    std::fprintf(stderr, "vantor-cmip-like: %s cannot be written\n", path);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantor-cmip-like FILE.nc GRID.txt\n");
    return 2;
  }
  write_file(argv[1]);
  write_grid(argv[2]);
  return 0;
}
