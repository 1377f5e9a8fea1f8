// Field catalogue family: meridional transports (ocean, atmospheric and latent heat).
#include "fields/transports.h"

#include <algorithm>
#include <cmath>

#include "fields/companion_slot.h"
#include "fields/latitude_bands.h"
#include "text/fatal.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor {

namespace {

constexpr const char* kUnits = "10@S@15@N@ W";
constexpr double kLatentHeat = 2510400.0;  // J/kg
constexpr double kSecondsPerDay = 86400.0;

// Every point of row j gets the row's transport, in 1e15 W.
void spread_row(double* arr, int j, int nlon, double t) {
  double* row = arr + static_cast<std::ptrdiff_t>(j - 1) * nlon;
  for (int i = 0; i < nlon; ++i) row[i] = t * 1e-15;
}

// The profiles hold rows 0..nlat.
void check_rows(const Derivation& d) {
  if (d.nlat < TransportFields::kProfileRows) return;
  throw Fatal(" *** Fatal Error. Field " + d.name.str() + ": a grid of " + fmt_free(d.nlat) +
              " latitudes exceeds the " + fmt_free(TransportFields::kProfileRows - 1) +
              " rows of a transport profile");
}

// Mean over the grid weighted by the rows' cell areas on the unit sphere,
// summed row by row from the south pole.
template <class Value>
double area_mean(int nlon, int nlat, Value value) {
  double s = 0.0, w = 0.0;
  for (int j = 1; j <= nlat; ++j) {
    const double wj = bands::unit_weight(j, nlon, nlat);
    for (int i = 0; i < nlon; ++i) {
      w = w + wj;
      s = s + value(static_cast<std::ptrdiff_t>(j - 1) * nlon + i) * wj;
    }
  }
  return s / w;
}

// A transport profile summed from the south pole: row j adds term(k, area)
// over its points k, area being the earth area of one cell of the row. Every
// point of the row gets the row's transport.
template <class Term>
void sum_profile(Derivation& d, TransportFields::Profile& profile, Term term) {
  const int nlon = d.nlon, nlat = d.nlat;
  profile[0] = 0.0;
  for (int j = 1; j <= nlat; ++j) {
    const double area = bands::cell_area(j, nlon, nlat);
    double t = profile[static_cast<std::size_t>(j - 1)];
    for (int i = 0; i < nlon; ++i) t = t + term(static_cast<std::ptrdiff_t>(j - 1) * nlon + i, area);
    profile[static_cast<std::size_t>(j)] = t;
    spread_row(d.arr, j, nlon, t);
  }
}

}  // namespace

void TransportFields::register_into(FormulaTable& table) {
  table.add("QTRANS", [this](Derivation& d) { qtrans(d); });
  table.add("QTRANS2", [this](Derivation& d) { qtrans2(d); });
  table.add("ATRANS", [this](Derivation& d) { atrans(d); });
  table.add("LTRANS", [this](Derivation& d) { ltrans(d); });
}

// Ocean heat transport implied by the surface heat flux, summed from the south pole.
void TransportFields::qtrans(Derivation& d) {
  const double* qflux = d.op(ZA);
  d.read("QFLUX", d.op(ZA));
  check_rows(d);
  sum_profile(d, QTRANS, [&](std::ptrdiff_t k, double area) { return qflux[k] * (-area); });
  d.cunits = kUnits;
}

// Diffusive ocean transport from the surface temperature gradient between each
// row and the row to the north, over the points that are ocean in both rows.
void TransportFields::qtrans2(Derivation& d) {
  const double* ts = d.op(ZA);
  d.read("TS", d.op(ZA), 0, d.r, d.level);
  check_rows(d);
  const int nlon = d.nlon, nlat = d.nlat;
  const double dl = bands::dlambda(nlon);
  const double dy = (kPi / nlat) * bands::kRadius;
  QTRANS[0] = 0.0;
  for (int j = 1; j <= nlat; ++j) {
    const int jp = std::min(j + 1, nlat);
    const double phi = bands::south_edge(j, nlat);
    const double dx = (std::cos(phi) * dl) * bands::kRadius;
    const std::int32_t* mask = d.imap.data() + static_cast<std::ptrdiff_t>(j - 1) * nlon;
    const std::int32_t* mask_n = d.imap.data() + static_cast<std::ptrdiff_t>(jp - 1) * nlon;
    int a = 0, b = 0;
    for (int i = 0; i < nlon; ++i) {
      if (mask[i] == 0) ++a;
      if (mask_n[i] == 0) ++b;
    }
    const double f = ((a + b) * 0.5) / nlon;
    // 1.0 up to three-quarters ocean, falling linearly to 0.1 for all-ocean rows.
    const double g = f > 0.75 ? 1.0 + ((f - 0.75) * 0.9) * (-4.0) : 1.0;
    // Latitude in degrees: full strength in the tropics, 0.3 poleward of 30.
    const double x = (std::fabs(phi) * 180.0) / kPi;
    double h;
    if (x <= 20.0) {
      h = 1.0;
    } else if (x <= 30.0) {
      h = 1.0 + ((x - 20.0) * 0.7) / (-10.0);
    } else {
      h = 0.3;
    }
    // The caller's level number is the diffusivity factor.
    const double k = (g * (d.level * 2e13)) * h;
    const double* row = ts + static_cast<std::ptrdiff_t>(j - 1) * nlon;
    const double* row_n = ts + static_cast<std::ptrdiff_t>(jp - 1) * nlon;
    double q = 0.0;
    for (int i = 0; i < nlon; ++i) {
      if (mask[i] == 0 && mask_n[i] == 0) q = q + ((k * dx) * (row[i] - row_n[i])) / dy;
    }
    QTRANS[static_cast<std::size_t>(j)] = q;
    spread_row(d.arr, j, nlon, q);
  }
  d.cunits = kUnits;
}

// Atmospheric energy transport: top-of-atmosphere net radiation of the run ten
// slots lower plus the surface flux of this run, global mean removed so the
// profile closes at the north pole.
void TransportFields::atrans(Derivation& d) {
  const int lower = companion_slot(d);
  const double* sabtp = d.op(ZA);
  const double* firtp = d.op(ZB);
  const double* qflux = d.op(ZC);
  d.read("SABTP", d.op(ZA), d.iper, lower, d.level);
  d.read("FIRTP", d.op(ZB), d.iper, lower, d.level);
  d.read("QFLUX", d.op(ZC), d.iper, d.r, d.level);
  check_rows(d);
  const int nlon = d.nlon, nlat = d.nlat;

  const double zatot = area_mean(nlon, nlat, [&](std::ptrdiff_t k) { return sabtp[k] - firtp[k]; });
  const double zotot = area_mean(nlon, nlat, [&](std::ptrdiff_t k) { return qflux[k]; });
  listing_line((FreeLine() << "atrans: zatot (W/m2) =" << zatot).str());
  listing_line((FreeLine() << "atrans: zotot (W/m2) =" << zotot).str());

  const double c = -(zatot + zotot);
  sum_profile(d, ATRANS, [&](std::ptrdiff_t k, double area) {
    return (((sabtp[k] + c) - firtp[k]) + qflux[k]) * area;
  });
  d.cunits = kUnits;
}

// Latent heat transport implied by precipitation minus evaporation, global
// mean removed.
void TransportFields::ltrans(Derivation& d) {
  const double* precip = d.op(ZA);
  const double* avap = d.op(ZB);
  d.read("PRECIP", d.op(ZA));
  d.read("AVAP", d.op(ZB));
  check_rows(d);
  const int nlon = d.nlon, nlat = d.nlat;

  const double pm = area_mean(nlon, nlat, [&](std::ptrdiff_t k) { return precip[k] - avap[k]; });
  listing_line((FreeLine() << "ltrans: P-E (mm/day) =" << pm).str());

  sum_profile(d, ATRANS, [&](std::ptrdiff_t k, double area) {
    return ((((precip[k] - pm) - avap[k]) * kLatentHeat) / kSecondsPerDay) * (-area);
  });
  d.cunits = kUnits;
}

}  // namespace vantor
