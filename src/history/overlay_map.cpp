// The overlay map of a grid pair: bilinear positions, overlay entries and area weights (setmap, vlocat).
#include "history/overlay_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "history/grid_catalogue.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

// Periodic x outside [0, period] is first folded into it: x = -0.5 with period 2 pi becomes about
// 5.78. Below the first entry or above the last, a periodic axis brackets across the wrap between
// entries n and 1. A non-periodic axis gives the end value with weight 1 or 0.
Bracket vlocat(double x, std::span<const double> table, double period) {
  const double* a = table.data();
  const int n = static_cast<int>(table.size());
  if (n <= 1) return {1, 1, 1.0};
  if (period > 0.0 && (x < 0.0 || x > period)) {
    x = std::fmod(x, period);
    if (x < 0.0) x += period;
  }
  if (a[0] > x) {
    // The weight on f(n) runs from 1 at a[n-1] - period to 0 at a[0], where the value is f(1).
    if (period > 0.0) return {n, 1, (a[0] - x) / (a[0] - a[n - 1] + period)};
    return {1, 2, 1.0};
  }
  if (a[n - 1] < x) {
    // At x = a[n-1] the weight is 1, so the value is f(n); at a[0] + period it is 0, so the value
    // is f(1).
    if (period > 0.0) return {n, 1, (a[0] + period - x) / (a[0] + period - a[n - 1])};
    return {n - 1, n, 0.0};
  }
  // First k >= 2 with a(k) >= x.
  const double* p = std::lower_bound(a + 1, a + n, x);
  int k = static_cast<int>(p - a) + 1;
  if (k > n) k = n;  // only for a NaN x
  return {k - 1, k, (a[k - 1] - x) / (a[k - 1] - a[k - 2])};
}

void append_pair(std::string& line, int nlong, int nlatg, int nlonl, int nlatl) {
  append_int(line, nlong, 4);
  append_int(line, nlatg, 4);
  line += " against";
  append_int(line, nlonl, 4);
  append_int(line, nlatl, 4);
}

OverlayMap::OverlayMap() : OverlayMap(kOverlayCapacity) {}

// Edge arrays hold one more entry than centre arrays (m cells have m + 1 edges). Coarse per-cell
// arrays get room for 180 x 90 cells up front.
OverlayMap::OverlayMap(std::size_t overlay_capacity) : capacity_(overlay_capacity) {
  ALATG_.resize(kMaxCoarseLat);
  WGAUSSG_.resize(kMaxCoarseLat);
  ALONG_.resize(kMaxCoarseLon);
  BLONG_.resize(kMaxCoarseLon + 1);
  BLATG_.resize(kMaxCoarseLat + 1);
  ALAT_.resize(kMaxFineLat);
  WGAUSS_.resize(kMaxFineLat);
  ALON_.resize(kMaxFineLon);
  BLON_.resize(kMaxFineLon + 1);
  BLAT_.resize(kMaxFineLat + 1);
  IG1_.resize(kMaxFineLon);
  IG2_.resize(kMaxFineLon);
  P_.resize(kMaxFineLon);
  JG1_.resize(kMaxFineLat);
  JG2_.resize(kMaxFineLat);
  Q_.resize(kMaxFineLat);
  IL1_.resize(kMaxCoarseLon);
  IL2_.resize(kMaxCoarseLon);
  JL1_.resize(kMaxCoarseLat);
  JL2_.resize(kMaxCoarseLat);
  constexpr std::size_t nc = std::size_t{kMaxCoarseLon} * kMaxCoarseLat;
  constexpr std::size_t nf = std::size_t{kMaxFineLon} * kMaxFineLat;
  NENT.resize(nc);
  START.resize(nc);
  AREAG_.resize(nc);
  AWEI_.resize(nc);
  // The fine area weights and the overlay entries get their room with the
  // first map that needs it (sized to the pair, kept for later pairs).
  static_cast<void>(nf);
}

// Each of the four sizes must lie in 1..its limit. Otherwise the Fatal names the pair and the
// limits in 4-column fields.
void OverlayMap::check_pair(int nlong, int nlatg, int nlonl, int nlatl) const {
  if (nlong >= 1 && nlong <= kMaxCoarseLon && nlatg >= 1 && nlatg <= kMaxCoarseLat && nlonl >= 1 &&
      nlonl <= kMaxFineLon && nlatl >= 1 && nlatl <= kMaxFineLat) {
    return;
  }
  std::string line = " grid pair";
  append_pair(line, nlong, nlatg, nlonl, nlatl);
  line += " outside the limits";
  append_int(line, kMaxCoarseLon, 4);
  append_int(line, kMaxCoarseLat, 4);
  line += " and";
  append_int(line, kMaxFineLon, 4);
  append_int(line, kMaxFineLat, 4);
  line += " (setmap).";
  throw Fatal({"", " *** Fatal error ***", "", line, ""});
}

void OverlayMap::setmap(int nlong, int nlatg, int nlonl, int nlatl, int iflag) {
  check_pair(nlong, nlatg, nlonl, nlatl);
  // iflag is not part of this test, so a pair first built with one iflag is reused for another
  // with the same sizes.
  if (nlong == NLONGPREV && nlatg == NLATGPREV && nlonl == NLONPREV && nlatl == NLATPREV) return;
  // Until the build below completes, no pair counts as built.
  NLONGPREV = NLATGPREV = NLONPREV = NLATPREV = 0;
  const bool odd = (iflag & 1) != 0;

  // Geometry of both grids.
  grid_latitudes(nlatg, ALATG_.data(), WGAUSSG_.data());
  grid_longitudes(nlong, odd, ALONG_.data(), BLONG_.data());
  coarse_lat_edges(nlatg, ALATG_.data(), BLATG_.data());
  grid_latitudes(nlatl, ALAT_.data(), WGAUSS_.data());
  grid_longitudes(nlonl, false, ALON_.data(), BLON_.data());
  // Same-sized grids take the coarse latitudes and edges, so each fine cell lies exactly on one
  // coarse cell. The fine weights still come from grid_latitudes.
  if (nlong == nlonl && nlatg == nlatl) {
    std::copy_n(ALATG_.begin(), nlatg, ALAT_.begin());
    std::copy_n(BLATG_.begin(), nlatg + 1, BLAT_.begin());
  } else {
    fine_lat_edges(nlatl, ALAT_.data(), BLAT_.data());
  }

  // Bilinear positions.
  const std::span<const double> along(ALONG_.data(), static_cast<std::size_t>(nlong));
  const std::span<const double> alatg(ALATG_.data(), static_cast<std::size_t>(nlatg));
  // Each fine longitude is bracketed among the coarse longitudes with wrap at 2 pi. Fine latitudes
  // use no wrap, so rows beyond the outermost coarse latitudes take the end row.
  for (int i = 0; i < nlonl; ++i) {
    const Bracket b = vlocat(ALON_[i], along, kTwoPi);
    IG1_[i] = b.i1;
    IG2_[i] = b.i2;
    P_[i] = b.w;
  }
  for (int j = 0; j < nlatl; ++j) {
    const Bracket b = vlocat(ALAT_[j], alatg, 0.0);
    JG1_[j] = b.i1;
    JG2_[j] = b.i2;
    Q_[j] = b.w;
  }

  // Fine rows and columns holding the coarse edges.
  const std::span<const double> blat(BLAT_.data(), static_cast<std::size_t>(nlatl) + 1);
  const std::span<const double> blon(BLON_.data(), static_cast<std::size_t>(nlonl) + 1);
  // vlocat's i1 on the edge table is the fine row r whose edges BLAT_[r-1]..BLAT_[r] hold the
  // coarse edge. JL1..JL2 is then the span of fine rows a coarse row can overlap; IL1..IL2 is the
  // same for columns.
  for (int j = 1; j <= nlatg; ++j) {
    JL1_[j - 1] = vlocat(BLATG_[j - 1], blat, 0.0).i1;
    JL2_[j - 1] = vlocat(BLATG_[j], blat, 0.0).i1;
  }
  for (int i = 1; i <= nlong; ++i) {
    IL1_[i - 1] = vlocat(BLONG_[i - 1], blon, kTwoPi).i1;
    IL2_[i - 1] = vlocat(BLONG_[i], blon, kTwoPi).i1;
  }

  // Set before overlay_pass, which reads the sizes from these fields.
  NLONGPREV = nlong;
  NLATGPREV = nlatg;
  NLONPREV = nlonl;
  NLATPREV = nlatl;
  // Count the entries of every cell, then lay the lists out and fill them.
  overlay_pass(iflag, false);
  const std::size_t nc = static_cast<std::size_t>(nlong) * static_cast<std::size_t>(nlatg);
  // Each coarse cell gets an equal share of the capacity. Example: 2^20 entries over 96 x 48 =
  // 4608 cells allows 227 per cell.
  const std::size_t limit = capacity_ / nc;
  int most = 0;
  for (std::size_t c = 0; c < nc; ++c) {
    if (static_cast<std::size_t>(NENT[c]) > limit) {
      // The pair is unmarked again so that the failed build is never reused.
      NLONGPREV = NLATGPREV = NLONPREV = NLATPREV = 0;
      // c = (i - 1) + nlong * (j - 1), inverted here to give the 1-based cell column and row for
      // the message.
      const int ci = static_cast<int>(c % static_cast<std::size_t>(nlong)) + 1;
      const int cj = static_cast<int>(c / static_cast<std::size_t>(nlong)) + 1;
      std::string line = " number of srf overlays for ccm surface grid box";
      append_int(line, ci, 4);
      append_int(line, cj, 4);
      line += " exceeds limit";
      append_int(line, static_cast<long long>(limit), 4);
      line += " (setmap).";
      throw Fatal({"", " *** Fatal error ***", "", line, ""});
    }
    most = std::max(most, NENT[c]);
  }
  // Example: coarse 96 x 48 against fine 720 x 360 gives (7 + 2) * (7 + 2) = 81 slots, unless some
  // cell has more entries.
  NOVL_ = std::max((nlatl / nlatg + 2) * (nlonl / nlong + 2), most);
  std::int32_t pos = 0;
  // START is the running sum of the counts, so each cell's entries sit contiguously. The total
  // cannot exceed the capacity, since no cell passed the limit.
  for (std::size_t c = 0; c < nc; ++c) {
    START[c] = pos;
    pos += NENT[c];
  }
  // Both arrays are sized from IOVL_'s size and grown together, never shrunk.
  if (IOVL_.size() < static_cast<std::size_t>(pos)) {
    IOVL_ = WorkArray<std::int32_t>(static_cast<std::size_t>(pos));
    FOVL_ = WorkArray<double>(static_cast<std::size_t>(pos));
  }
  // The second pass repeats the same loops, so its counts match the first and the writes stay
  // inside each cell's range.
  overlay_pass(iflag, true);
  const std::size_t nf = static_cast<std::size_t>(nlonl) * static_cast<std::size_t>(nlatl);
  if (AREAL_.size() < nf) AREAL_ = WorkArray<double>(nf);

  // Area weights.
  for (int j = 1; j <= nlatl; ++j) {
    for (int i = 1; i <= nlonl; ++i) {
      AREAL_[static_cast<std::size_t>(i - 1 + nlonl * (j - 1))] =
          0.5 * WGAUSS_[j - 1] * (BLON_[i] - BLON_[i - 1]) / kTwoPi;
    }
  }
  for (int j = 1; j <= nlatg; ++j) {
    for (int i = 1; i <= nlong; ++i) {
      double a = 0.5 * WGAUSSG_[j - 1] * (BLONG_[i] - BLONG_[i - 1]) / kTwoPi;
      // The first coarse cell of an odd grid is doubled, matching the doubled area and the
      // mirrored entries in overlay_pass.
      if (odd && i == 1) a *= 2.0;
      AREAG_[static_cast<std::size_t>(i - 1 + nlong * (j - 1))] = a;
    }
  }
}

// For each coarse cell, intersects it with every fine cell in its row and column span. The area is
// in sine latitude times radians; each positive overlap becomes one entry with its fraction of the
// coarse cell's area.
void OverlayMap::overlay_pass(int iflag, bool fill) {
  const bool odd = (iflag & 1) != 0;
  const int nlong = NLONGPREV, nlatg = NLATGPREV, nlonl = NLONPREV;
  for (int j = 1; j <= nlatg; ++j) {
    for (int i = 1; i <= nlong; ++i) {
      const std::size_t c = static_cast<std::size_t>(i - 1 + nlong * (j - 1));
      std::int32_t count = 0;
      // The counting pass writes nothing, so START is not yet needed.
      const std::size_t base = fill ? static_cast<std::size_t>(START[c]) : 0;
      double area = (BLATG_[j] - BLATG_[j - 1]) * (BLONG_[i] - BLONG_[i - 1]);
      if (odd && i == 1) area *= 2.0;
      for (int r = JL1_[j - 1]; r <= JL2_[j - 1]; ++r) {
        const double dphi = std::min(BLATG_[j], BLAT_[r]) - std::max(BLATG_[j - 1], BLAT_[r - 1]);
        for (int q = IL1_[i - 1]; q <= IL2_[i - 1]; ++q) {
          const double dlam = std::min(BLONG_[i], BLON_[q]) - std::max(BLONG_[i - 1], BLON_[q - 1]);
          const double a = dphi * dlam;
          // Zero, negative and NaN overlaps are skipped, so fine cells that only touch a coarse
          // edge are not entries.
          if (!(a > 0.0)) continue;
          const double f = a / area;
          if (fill) {
            // Fine cell index, 1-based, row-major from the south-west.
            IOVL_[base + count] = q + nlonl * (r - 1);
            FOVL_[base + count] = f;
          }
          ++count;
          // Example: with nlonl = 720, fine column 1 is paired with column 720. Each overlap of
          // the first coarse cell adds two entries with the same fraction.
          if (odd && i == 1) {
            // The mirrored fine column stands for the first cell's western half.
            if (fill) {
              IOVL_[base + count] = (nlonl - q + 1) + nlonl * (r - 1);
              FOVL_[base + count] = f;
            }
            ++count;
          }
        }
      }
      NENT[c] = count;
    }
  }
}

// Slots past a cell's entries give fine cell 1 with fraction 0.0, so a loop over all NOVL slots
// adds nothing for them.
int OverlayMap::IOVL(int c, int k) const {
  const std::size_t i = static_cast<std::size_t>(c - 1);
  return k <= NENT[i] ? IOVL_[static_cast<std::size_t>(START[i] + k - 1)] : 1;
}

double OverlayMap::FOVL(int c, int k) const {
  const std::size_t i = static_cast<std::size_t>(c - 1);
  return k <= NENT[i] ? FOVL_[static_cast<std::size_t>(START[i] + k - 1)] : 0.0;
}

// Corners are ordered 1 (IG1, JG1), 2 (IG2, JG1), 3 (IG1, JG2), 4 (IG2, JG2), matching WG.
// Example: c = 722 with nlonl 720 is column 2, row 2 (0-based i = 1, j = 1).
int OverlayMap::IJG(int c, int k) const {
  const int i = (c - 1) % NLONPREV;
  const int j = (c - 1) / NLONPREV;
  const int ig = (k == 1 || k == 3) ? IG1_[i] : IG2_[i];
  const int jg = (k <= 2) ? JG1_[j] : JG2_[j];
  return ig + NLONGPREV * (jg - 1);
}

// The four weights are products of the bracket weights and sum to 1.
double OverlayMap::WG(int c, int k) const {
  const int i = (c - 1) % NLONPREV;
  const int j = (c - 1) / NLONPREV;
  const double p = P_[i], q = Q_[j];
  switch (k) {
    case 1: return p * q;
    case 2: return (1.0 - p) * q;
    case 3: return p * (1.0 - q);
    default: return (1.0 - p) * (1.0 - q);
  }
}

}  // namespace vantor
