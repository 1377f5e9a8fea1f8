// Field catalogue family: surface state, change and comparison fields.
#include "fields/surface_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fields/companion_slot.h"
#include "fields/latitude_bands.h"

namespace vantor {

namespace {

// Layer wetness including soil ice: wice + (1 - wice) * wet.
inline double layer_wetness(double wet, double wice) { return wice + (1.0 - wice) * wet; }

// Leaf area with the bare-soil floor: lai where lai >= 2, else sqrt(2 lai).
inline double leaf_area(double lai) { return lai >= 2.0 ? lai : std::sqrt(lai * 2.0); }

}  // namespace

void SurfaceStateFields::register_into(FormulaTable& table) {
  table.add("SLT", [this](Derivation& d) { slt(d); });
  table.add("TS2MAX", [this](Derivation& d) { ts2_extreme(d, true); });
  table.add("TS2MIN", [this](Derivation& d) { ts2_extreme(d, false); });
  table.add("TPGLAC", [this](Derivation& d) { tpglac(d); });
  table.add("DTS2", [this](Derivation& d) { change(d, "TS2"); });
  table.add("DTS", [this](Derivation& d) { change(d, "TS"); });
  table.add("TSO", [this](Derivation& d) { tso(d); });
  table.add("DTSO", [this](Derivation& d) { change(d, "TS"); });
  table.add("DPRECIP", [this](Derivation& d) { change(d, "PRECIP"); });
  table.add("DSOLIN", [this](Derivation& d) { change(d, "SOLIN"); });
  table.add("LAIB", [this](Derivation& d) { laib(d); });
  table.add("FVEGB", [this](Derivation& d) { fvegb(d); });
  table.add("TSOC", [this](Derivation& d) { tsoc(d); });
  table.add("TDIFOBS", [this](Derivation& d) { tdifobs(d); });
  table.add("TOCNDIF", [this](Derivation& d) { tocndif(d); });
  table.add("WETA1", [this](Derivation& d) { weta1(d); });
  table.add("WETA3", [this](Derivation& d) { weta3(d); });
  table.add("WETALL", [this](Derivation& d) { wetall(d); });
  table.add("CURLTAU", [this](Derivation& d) { curltau(d); });
  table.add("DTOPOG", [this](Derivation& d) { dtopog(d); });
  table.add("ICEH", [this](Derivation& d) { iceh(d); });
}

// Sea-level temperature: T lapsed down from the topography height.
void SurfaceStateFields::slt(Derivation& d) {
  const double* t = d.op(ZA);
  const double* topog = d.op(ZB);
  d.read("T", d.op(ZA));
  d.read("TOPOG", d.op(ZB));
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = (0.0065 * topog[k]) + t[k];
  d.cunits = "@S@o@N@C";
}

// Warmest (or coldest) of the twelve monthly means of TS2.
void SurfaceStateFields::ts2_extreme(Derivation& d, bool largest) {
  std::fill(d.arr, d.arr + kMaxPoints, largest ? -1e20 : 1e20);
  const double* ts2 = d.op(ZA);
  for (int month = 1; month <= 12; ++month) {
    d.read("TS2", d.op(ZA), month, d.r, d.level);
    const int n = d.npts();
    if (largest) {
      for (int k = 0; k < n; ++k) {
        if (ts2[k] > d.arr[k]) d.arr[k] = ts2[k];
      }
    } else {
      for (int k = 0; k < n; ++k) {
        if (ts2[k] < d.arr[k]) d.arr[k] = ts2[k];
      }
    }
  }
}

// 1 where the warmest month stays below 13 degrees and the annual
// precipitation exceeds 4 mm/day: where glaciers could grow.
void SurfaceStateFields::tpglac(Derivation& d) {
  double* warmest = d.op(ZA);
  const double* ts2 = d.op(ZB);
  const double* precip = d.op(ZC);
  std::fill(warmest, warmest + kMaxPoints, -1e20);
  for (int month = 1; month <= 12; ++month) {
    d.read("TS2", d.op(ZB), month, d.r, d.level);
    for (int k = 0; k < d.npts(); ++k) {
      if (ts2[k] > warmest[k]) warmest[k] = ts2[k];
    }
  }
  d.read("PRECIP", d.op(ZC), 0, d.r, d.level);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = (warmest[k] < 13.0 && precip[k] > 4.0) ? 1.0 : 0.0;
  d.cunits = " ";
}

void SurfaceStateFields::change(Derivation& d, std::string_view hname) {
  const int lower = companion_slot(d);
  const double* now = d.op(ZA);
  const double* before = d.op(ZB);
  d.read(hname, d.op(ZA), d.iper, d.r, d.level);
  d.read(hname, d.op(ZB), d.iper, lower, d.level);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = now[k] - before[k];
}

// Surface temperature of the run itself, unchanged.
void SurfaceStateFields::tso(Derivation& d) {
  const double* ts = d.op(ZA);
  d.read("TS", d.op(ZA));
  std::copy(ts, ts + d.npts(), d.arr);
}

void SurfaceStateFields::laib(Derivation& d) {
  d.read("LAIT", d.arr);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = leaf_area(d.arr[k]);
}

// Vegetation cover from the leaf area, at most 1.
void SurfaceStateFields::fvegb(Derivation& d) {
  d.read("LAIT", d.arr);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = std::min(leaf_area(d.arr[k]) * 0.5, 1.0);
}

// Surface temperature floored at the freezing point of sea water.
void SurfaceStateFields::tsoc(Derivation& d) {
  const double* ts = d.op(ZA);
  d.read("TS", d.op(ZA));
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = ts[k] > -2.0 ? ts[k] : -2.0;
}

void SurfaceStateFields::read_observed(Derivation& d, double* into) {
  const Title80 run = d.source.title;  // of the run's read before
  d.read("T_CRUCD", into, d.iper, kObservedSlot, 1);
  // The run's title without its trailing blanks (nothing when it is blank).
  std::string title(run.blank() ? std::string_view() : run.content());
  title += " minus ";
  title += d.source.title.view();
  d.source.title = title;  // cut to 80
}

// Screen temperature minus the observed climatology.
void SurfaceStateFields::tdifobs(Derivation& d) {
  const double* ts2 = d.op(ZA);
  const double* obs = d.op(ZB);
  d.read("TS2", d.op(ZA));
  read_observed(d, d.op(ZB));
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = ts2[k] - obs[k];
}

// Surface temperature minus the observed climatology over open water only.
void SurfaceStateFields::tocndif(Derivation& d) {
  const double* icef = d.op(ZA);
  const double* ts = d.op(ZB);
  const double* obs = d.op(ZC);
  d.read("ICEF", d.op(ZA));
  d.read("TS", d.op(ZB));
  read_observed(d, d.op(ZC));
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = icef[k] < 0.05 ? ts[k] - obs[k] : 0.0;
}

void SurfaceStateFields::weta1(Derivation& d) {
  const double* wet1 = d.op(ZA);
  const double* wice1 = d.op(ZB);
  d.read("WET1", d.op(ZA));
  d.read("WICE1", d.op(ZB));
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = layer_wetness(wet1[k], wice1[k]);
}

// Wetness of the top three soil layers, weighted by layer thickness.
void SurfaceStateFields::weta3(Derivation& d) {
  static constexpr const char* kNames[6] = {"WET1", "WICE1", "WET2", "WICE2", "WET3", "WICE3"};
  for (int n = 0; n < 6; ++n) d.read(kNames[n], d.op(static_cast<Operand>(n)));
  const double* z[6];
  for (int n = 0; n < 6; ++n) z[n] = d.op(static_cast<Operand>(n));
  constexpr double kDivisor = 0.30000000000000004;  // 0.05 + 0.1 + 0.15 in doubles
  for (int k = 0; k < d.npts(); ++k) {
    const double w1 = layer_wetness(z[0][k], z[1][k]);
    const double w2 = layer_wetness(z[2][k], z[3][k]);
    const double w3 = layer_wetness(z[4][k], z[5][k]);
    d.arr[k] = ((w1 * 0.05 + w2 * 0.1) + w3 * 0.15) / kDivisor;
  }
}

// Wetness of all six soil layers, weighted by layer thickness.
void SurfaceStateFields::wetall(Derivation& d) {
  static constexpr const char* kNames[12] = {"WET1", "WICE1", "WET2", "WICE2", "WET3", "WICE3",
                                             "WET4", "WICE4", "WET5", "WICE5", "WET6", "WICE6"};
  for (int n = 0; n < 12; ++n) d.read(kNames[n], d.op(static_cast<Operand>(n)));
  const double* z[12];
  for (int n = 0; n < 12; ++n) z[n] = d.op(static_cast<Operand>(n));
  for (int k = 0; k < d.npts(); ++k) {
    const double w1 = layer_wetness(z[0][k], z[1][k]);
    const double w2 = layer_wetness(z[2][k], z[3][k]);
    const double w3 = layer_wetness(z[4][k], z[5][k]);
    const double w4 = layer_wetness(z[6][k], z[7][k]);
    const double w5 = layer_wetness(z[8][k], z[9][k]);
    const double w6 = layer_wetness(z[10][k], z[11][k]);
    d.arr[k] = (w1 * 0.05 + w2 * 0.1 + w3 * 0.2 + w4 * 0.2 + w5 * 0.2 + w6 * 0.2) / 0.95;
  }
}

// Curl of the surface wind stress on equal latitude bands, in 1e9 dyn/cm^3.
void SurfaceStateFields::curltau(Derivation& d) {
  const double* taux = d.op(ZA);
  const double* tauy = d.op(ZB);
  d.read("TAUX", d.op(ZA));
  d.read("TAUY", d.op(ZB));
  const int nlon = d.nlon, nlat = d.nlat;
  const double dl = bands::dlambda(nlon);
  const double dp = bands::dphi(nlat);
  auto at = [nlon](const double* f, int i, int j) { return f[static_cast<std::ptrdiff_t>(j - 1) * nlon + (i - 1)]; };
  for (int j = 1; j <= nlat; ++j) {
    const int jm = std::max(j - 1, 1);
    const int jp = std::min(j + 1, nlat);
    const double cs = std::cos(bands::south_edge(j, nlat));
    const double cn = std::cos(bands::north_edge(j, nlat));
    const double den = (((cn + cs) * 3185610.0) * dp) * dl;  // 3185610 m: half the earth radius
    for (int i = 1; i <= nlon; ++i) {
      const int im = i == 1 ? nlon : i - 1;
      const int ip = i == nlon ? 1 : i + 1;
      const double e = (((at(tauy, ip, j) + at(tauy, i, j)) - (at(tauy, i, j) + at(tauy, im, j))) * 0.5) * dp;
      const double n =
          ((-cn * (at(taux, i, jp) + at(taux, i, j)) + cs * (at(taux, i, j) + at(taux, i, jm))) * 0.5) * dl;
      d.arr[static_cast<std::ptrdiff_t>(j - 1) * nlon + (i - 1)] = (((e + n) / den) * 0.1) * 1e9;
    }
  }
  // The northernmost row repeats the row below it.
  if (nlat >= 2) {
    double* last = d.arr + static_cast<std::ptrdiff_t>(nlat - 1) * nlon;
    std::copy(last - nlon, last, last);
  }
  d.cunits = "1e9 d/c3";
}

void SurfaceStateFields::dtopog(Derivation& d) {
  const double* topog = d.op(ZA);
  const double* unchanged = d.op(ZB);
  d.read("TOPOG", d.op(ZA));
  d.read("TOPOGUN", d.op(ZB));
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = topog[k] - unchanged[k];
}

// Sea-ice thickness where the ice cover is at least 0.1, else -0.5.
void SurfaceStateFields::iceh(Derivation& d) {
  const double* thick = d.op(ZA);
  const double* icef = d.op(ZB);
  d.read("ICEH", d.op(ZA));
  d.read("ICEF", d.op(ZB));
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = icef[k] >= 0.1 ? thick[k] : -0.5;
  d.cunits = "m";
}

}  // namespace vantor
