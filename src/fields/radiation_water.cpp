// Field catalogue family: radiation, surface energy and water-budget fields.
//
//   SABTPM  SABTPE  CRF_IRM CRF_IRE CRF_SWM CRF_SWE CRF_SWS  radiation and cloud forcing
//   SURRAD  ALBSFCV ALBSFCN ALBSFC  NDVI    FRSATOT          surface radiation and albedo
//   PRECIP  AVAP    BOWEN   TRAVAP  PRECIP3 RUNOFT  DRARAT   precipitation, evaporation, runoff
//   SNOWT   PME     PMEMR   PRECIPI SURFLX                   water and energy balance
//   RH850   VQTOT   QTOT    WQ866   WRAT                     humidity, column sums, wind ratio
#include "fields/radiation_water.h"

#include <cmath>
#include <cstdlib>

namespace vantor {

namespace {

constexpr const char* kWattsPerM2 = "W/m@S@2@N@";
constexpr const char* kNoUnit = " ";
constexpr double kLatentHeat = 2510400.0;  // J/kg, vaporisation
constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysPerYear = 365.0;

// a where the lowest bit of m is 1, else b.
inline double cvmgt(double a, double b, int m) { return (m & 1) != 0 ? a : b; }

// Two reads into ARRZA and ARRZB, combined point by point.
template <class Op>
void pair(Derivation& d, const char* a, const char* b, Op op) {
  double* za = d.op(ZA);
  double* zb = d.op(ZB);
  d.read(a, za);
  d.read(b, zb);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = op(za[k], zb[k]);
}

void sabtpm(Derivation& d) {
  pair(d, "SABTP", "SABAT", [](double sabtp, double sabat) { return sabtp + sabat; });
  d.cunits = kWattsPerM2;
}

void sabtpe(Derivation& d) {
  pair(d, "TSOLRDCS", "MSWD", [](double tsolrdcs, double mswd) { return tsolrdcs - mswd; });
  d.cunits = kWattsPerM2;
}

void crf_irm(Derivation& d) {
  pair(d, "FIRTP", "CLRLT", [](double firtp, double clrlt) { return clrlt - firtp; });
  d.cunits = kWattsPerM2;
}

void crf_ire(Derivation& d) {
  pair(d, "MLWD", "MLWCSD", [](double mlwd, double mlwcsd) { return mlwcsd - mlwd; });
  d.cunits = kWattsPerM2;
}

void crf_swm(Derivation& d) {
  double* za = d.op(ZA);
  double* zb = d.op(ZB);
  double* zc = d.op(ZC);
  d.read("SABTP", za);
  d.read("SABAT", zb);
  d.read("CLRST", zc);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = zc[k] - (za[k] + zb[k]);
  d.cunits = kWattsPerM2;
}

void crf_swe(Derivation& d) {
  pair(d, "MSWD", "MSWCSD", [](double mswd, double mswcsd) { return mswd - mswcsd; });
  d.cunits = kWattsPerM2;
}

void crf_sws(Derivation& d) {
  double* frsav = d.op(ZA);
  double* frsan = d.op(ZB);
  double* frsavc = d.op(ZC);
  double* frsanc = d.op(ZD);
  d.read("FRSAV", frsav);
  d.read("FRSAN", frsan);
  d.read("FRSAVC", frsavc);
  d.read("FRSANC", frsanc);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = ((frsavc[k] + frsanc[k]) - frsav[k]) - frsan[k];
  d.cunits = kWattsPerM2;
}

void surrad(Derivation& d) {
  pair(d, "FRSIV", "FRSIN", [](double frsiv, double frsin) { return frsiv + frsin; });
}

// Surface albedo from absorbed a and incident s; 0.0 where s is below 1.0.
inline double albedo(double a, double s) {
  const double den = s > 0.001 ? s : 0.001;
  const double q = a / den;
  return 1.0 - cvmgt(q, 1.0, s >= 1.0 ? 1 : 0);
}

// ALBSFCV, ALBSFCN: absorbed into ARRZA, incident into ARRZC.
void band_albedo(Derivation& d, const char* absorbed, const char* incident) {
  double* za = d.op(ZA);
  double* zc = d.op(ZC);
  d.read(absorbed, za);
  d.read(incident, zc);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = albedo(za[k], zc[k]);
  d.cunits = kNoUnit;
}

void albsfc(Derivation& d) {
  double* frsav = d.op(ZA);
  double* frsan = d.op(ZB);
  double* frsiv = d.op(ZC);
  double* frsin = d.op(ZD);
  d.read("FRSAV", frsav);
  d.read("FRSAN", frsan);
  d.read("FRSIV", frsiv);
  d.read("FRSIN", frsin);
  for (int k = 0; k < d.npts(); ++k) {
    d.arr[k] = albedo(frsav[k] + frsan[k], frsiv[k] + frsin[k]);
  }
  d.cunits = kNoUnit;
}

void ndvi(Derivation& d) {
  double* frsavc = d.op(ZA);
  double* frsivc = d.op(ZB);
  double* frsanc = d.op(ZC);
  double* frsinc = d.op(ZD);
  d.read("FRSAVC", frsavc);
  d.read("FRSIVC", frsivc);
  d.read("FRSANC", frsanc);
  d.read("FRSINC", frsinc);
  for (int k = 0; k < d.npts(); ++k) {
    const double dv = frsivc[k] > 0.1 ? frsivc[k] : 0.1;
    const double dn = frsinc[k] > 0.1 ? frsinc[k] : 0.1;
    const double rv = 1.0 - frsavc[k] / dv;  // visible reflectance
    const double rn = 1.0 - frsanc[k] / dn;  // near-infrared reflectance
    d.arr[k] = (rn - rv) / (rn + rv);
  }
  d.cunits = kNoUnit;
}

void frsatot(Derivation& d) {
  pair(d, "FRSAV", "FRSAN", [](double frsav, double frsan) { return frsav + frsan; });
}

void precip(Derivation& d) {
  pair(d, "PRECL", "PRECC", [](double precl, double precc) { return precl + precc; });
}

void avap(Derivation& d) {
  d.read("AVAP", d.arr);
  if (d.iflag == 0) return;
  d.iflag = 0;
  double* qflr = d.op(ZA);
  d.read("QFLR", qflr);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = (qflr[k] / kLatentHeat) * kSecondsPerDay;
  d.cunits = "mm/day";
}

void bowen(Derivation& d) {
  pair(d, "HFLR", "QFLR",
       [](double hflr, double qflr) { return std::abs(qflr) > 0.0001 ? hflr / qflr : 0.0; });
  d.cunits = kNoUnit;
}

void travap(Derivation& d) {
  pair(d, "TRANSP", "AVAP",
       [](double transp, double avap) { return std::abs(avap) > 1e-10 ? transp / avap : 0.0; });
  d.cunits = kNoUnit;
}

// Mean precipitation of the member slot and the two slots below it.
void precip3(Derivation& d) {
  zero(d.arr, kMaxPoints);
  double* za = d.op(ZA);
  for (int k = 1; k <= 3; ++k) {
    d.read("PRECIP", za, d.iper, d.r - k + 1, d.level);
    for (int p = 0; p < d.npts(); ++p) d.arr[p] = za[p] / 3.0 + d.arr[p];
  }
}

// Relative humidity near 850 mb from levels 14 and 15, weighted by the
// thicknesses of the layers they stand for.
void rh850(Derivation& d) {
  constexpr double w15 = 0.06299999999999994;
  constexpr double w14 = 0.016000000000000014;
  constexpr double wsum = 0.07899999999999996;
  double* rh14 = d.op(ZA);
  double* rh15 = d.op(ZB);
  d.read("RHUMID", rh14, d.iper, d.r, 14);
  d.read("RHUMID", rh15, d.iper, d.r, 15);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = (w15 * rh15[k] + w14 * rh14[k]) / wsum;
}

void wq866(Derivation& d) {
  d.read("WQ", d.arr, d.iper, d.r, 15);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = d.arr[k] * 100000.0;
  d.cunits = "mb/s g/k";
}

// Surface wind speed over the speed of the mean wind (no guard at calm).
void wrat(Derivation& d) {
  double* u = d.op(ZA);
  double* v = d.op(ZB);
  double* surwind = d.op(ZC);
  d.read("U", u);
  d.read("V", v);
  d.read("SURWIND", surwind);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = surwind[k] / std::sqrt(u[k] * u[k] + v[k] * v[k]);
  d.cunits = kNoUnit;
}

void runoft(Derivation& d) {
  pair(d, "RUNOFF", "DRAIN", [](double runoff, double drain) { return runoff + drain; });
}

// Share of drainage in the total runoff.
void drarat(Derivation& d) {
  pair(d, "DRAIN", "RUNOFF", [](double drain, double runoff) {
    const double s = runoff + drain;
    return std::abs(s) > 1e-10 ? drain / s : 0.0;
  });
  d.cunits = kNoUnit;
}

void snowt(Derivation& d) {
  pair(d, "SNOWF", "SNOWH", [](double snowf, double snowh) { return snowf * snowh; });
  d.cunits = "m";
}

// Precipitation minus evaporation, each with its fallback reads.
void pme(Derivation& d) {
  double* p = d.op(ZA);
  double* e = d.op(ZB);
  d.read("PRECIP", p);
  if (d.iflag != 0) {
    d.iflag = 0;
    d.read("PRECL", p);
    d.read("PRECC", e);
    for (int k = 0; k < d.npts(); ++k) p[k] = p[k] + e[k];
  }
  d.read("AVAP", e);
  if (d.iflag != 0) {
    d.iflag = 0;
    d.read("QFLR", e);
    for (int k = 0; k < d.npts(); ++k) e[k] = (e[k] / kLatentHeat) * kSecondsPerDay;
  }
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = p[k] - e[k];
  d.cunits = "mm/day";
}

// Precipitation minus evaporation minus runoff, in cm per year.
void pmemr(Derivation& d) {
  double* p = d.op(ZA);
  double* e = d.op(ZB);
  double* runoff = d.op(ZC);
  double* drain = d.op(ZD);
  d.read("PRECIP", p);
  d.read("AVAP", e);
  d.read("RUNOFF", runoff);
  d.read("DRAIN", drain);
  for (int k = 0; k < d.npts(); ++k) {
    d.arr[k] = (((p[k] - e[k]) - runoff[k]) - drain[k]) * 0.1 * kDaysPerYear;
  }
  d.cunits = "cm/yr";
}

// Precipitation in cm per year at mask code 2 only; no value (999.0) elsewhere.
void precipi(Derivation& d) {
  d.read("PRECIP", d.arr);
  d.flag = kPrecipiFlag;
  for (int k = 0; k < d.npts(); ++k) {
    d.arr[k] = d.imap[static_cast<std::size_t>(k)] == 2 ? (d.arr[k] * 0.1) * kDaysPerYear : kPrecipiFlag;
  }
  d.cunits = "cm/yr";
}

// Net surface energy: absorbed solar minus longwave, sensible and latent loss.
void surflx(Derivation& d) {
  double* frsa = d.op(ZA);
  double* frla = d.op(ZB);
  double* hflr = d.op(ZC);
  double* qflr = d.op(ZD);
  d.read("FRSA", frsa);
  d.read("FRLA", frla);
  d.read("HFLR", hflr);
  d.read("QFLR", qflr);
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = ((frsa[k] - frla[k]) - hflr[k]) - qflr[k];
  d.cunits = kWattsPerM2;
}

}  // namespace

void RadiationWaterFields::recompute_layers() {
  for (std::size_t i = 0; i < DSIGMA18.size(); ++i) DSIGMA18[i] = SIGL18[i + 1] - SIGL18[i];
}

void RadiationWaterFields::column_sum(Derivation& d, const char* hname) {
  zero(d.arr, kMaxPoints);
  double* za = d.op(ZA);
  for (int lev = 1; lev <= 18; ++lev) {
    d.read(hname, za, d.iper, d.r, lev);
    const double dsig = DSIGMA18[static_cast<std::size_t>(lev - 1)];
    for (int k = 0; k < d.npts(); ++k) d.arr[k] = (za[k] * 1000.0) * dsig + d.arr[k];
  }
  d.cunits = "m/s g/kg";
}

void RadiationWaterFields::register_into(FormulaTable& table) {
  table.add("SABTPM", sabtpm);
  table.add("SABTPE", sabtpe);
  table.add("CRF_IRM", crf_irm);
  table.add("CRF_IRE", crf_ire);
  table.add("CRF_SWM", crf_swm);
  table.add("CRF_SWE", crf_swe);
  table.add("CRF_SWS", crf_sws);
  table.add("SURRAD", surrad);
  table.add("ALBSFCV", [](Derivation& d) { band_albedo(d, "FRSAV", "FRSIV"); });
  table.add("ALBSFCN", [](Derivation& d) { band_albedo(d, "FRSAN", "FRSIN"); });
  table.add("ALBSFC", albsfc);
  table.add("NDVI", ndvi);
  table.add("FRSATOT", frsatot);
  table.add("PRECIP", precip);
  table.add("AVAP", avap);
  table.add("BOWEN", bowen);
  table.add("TRAVAP", travap);
  table.add("PRECIP3", precip3);
  table.add("RH850", rh850);
  table.add("VQTOT", [this](Derivation& d) { column_sum(d, "VQ"); });
  table.add("QTOT", [this](Derivation& d) { column_sum(d, "Q"); });
  table.add("WQ866", wq866);
  table.add("WRAT", wrat);
  table.add("RUNOFT", runoft);
  table.add("DRARAT", drarat);
  table.add("SNOWT", snowt);
  table.add("PME", pme);
  table.add("PMEMR", pmemr);
  table.add("PRECIPI", precipi);
  table.add("SURFLX", surflx);
}

}  // namespace vantor
