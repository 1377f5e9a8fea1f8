// Moving a field between the two grids of the current pair: gtol, gtolnear, ltog, ltog2.
#include <cmath>
#include <string>

#include "history/overlay_map.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// A regridding call for sizes other than those of the map last built would
// read outside the map.
void check_sizes(const OverlayMap& m, const GridPair& pair, const char* who) {
  // The pair lists the coarse sizes (columns, rows) before the fine ones; the call goes on only if
  // all four equal the map's and there is at least one coarse column.
  const auto [nlong, nlatg, nlonl, nlatl] = pair;
  if (nlong == m.nlong() && nlatg == m.nlatg() && nlonl == m.nlonl() && nlatl == m.nlatl() && nlong > 0) return;
  // Both the requested and the held sizes go into the message, so a mismatch can be traced to the
  // call named by `who`.
  std::string line = " *** Error: ";
  line += who;
  line += " for the pair";
  append_pair(line, nlong, nlatg, nlonl, nlatl);
  line += ", but the map holds";
  append_pair(line, m.nlong(), m.nlatg(), m.nlonl(), m.nlatl());
  throw Fatal(line);
}

// Mean correction of a regridded field `out` (n values) whose area mean is
// `actual` so that it matches `target`: mode > 0 adds the difference, mode < 0
// scales by the ratio (not when the actual mean is 0), mode 0 leaves it.
void correct_mean(double* out, int n, double target, double actual, int mode) {
  // E.g. target 2.0, actual 1.5: mode > 0 adds 0.5 to every value, mode < 0 multiplies every value
  // by 2.0 / 1.5.
  if (mode > 0) {
    const double d = target - actual;
    for (int c = 0; c < n; ++c) out[c] = out[c] + d;
  } else if (mode < 0 && std::fabs(actual) > 0.0) {
    for (int c = 0; c < n; ++c) out[c] = out[c] * target / actual;
  }
}

}  // namespace

double OverlayMap::coarse_mean(const double* g) const {
  // Sums with the map's own sizes rather than the caller's pair; check_sizes has already made the
  // two equal.
  const int nc = NLONGPREV * NLATGPREV;
  double s = 0.0;
  // An area-weighted sum; correct_mean sets it against fine_mean, so the two weight sets must be
  // on the same scale.
  for (int c = 0; c < nc; ++c) s += g[c] * AREAG_[static_cast<std::size_t>(c)];
  return s;
}

double OverlayMap::fine_mean(const double* l) const {
  const int nf = NLONPREV * NLATPREV;
  double s = 0.0;
  for (int c = 0; c < nf; ++c) s += l[c] * AREAL_[static_cast<std::size_t>(c)];
  return s;
}

void OverlayMap::gtol(const double* g, double* l, int mode, const GridPair& pair) {
  check_sizes(*this, pair, "gtol");
  const auto [nlong, nlatg, nlonl, nlatl] = pair;
  for (int j = 0; j < nlatl; ++j) {
    const double q = Q_[static_cast<std::size_t>(j)];
    // Turns the 1-based row JG1_ and the 1-based column i1 into a 0-based index: with nlong 64,
    // JG1_ 3 and i1 5, row1 is 127 and the index is 132 (row 2, column 4).
    const int row1 = nlong * (JG1_[static_cast<std::size_t>(j)] - 1) - 1;
    const int row2 = nlong * (JG2_[static_cast<std::size_t>(j)] - 1) - 1;
    double* out = l + static_cast<std::ptrdiff_t>(nlonl) * j;
    for (int i = 0; i < nlonl; ++i) {
      const double p = P_[static_cast<std::size_t>(i)];
      const int i1 = IG1_[static_cast<std::size_t>(i)], i2 = IG2_[static_cast<std::size_t>(i)];
      double v = 0.0;
      // Bilinear blend of the four surrounding coarse values; for any p and q the four weights add
      // up to 1.
      v += p * q * g[i1 + row1];
      v += (1.0 - p) * q * g[i2 + row1];
      v += p * (1.0 - q) * g[i1 + row2];
      v += (1.0 - p) * (1.0 - q) * g[i2 + row2];
      out[i] = v;
    }
  }
  if (mode == 0) return;
  // The fine field is corrected towards the coarse field's mean.
  correct_mean(l, nlonl * nlatl, coarse_mean(g), fine_mean(l), mode);
}

void OverlayMap::gtolnear(const double* g, double* l, const GridPair& pair) {
  check_sizes(*this, pair, "gtolnear");
  const auto [nlong, nlatg, nlonl, nlatl] = pair;
  const int nf = nlonl * nlatl;
  for (int c = 1; c <= nf; ++c) {
    int best = 1;
    double wbest = WG(c, 1);
    // The comparison is strict, so on a tie the lower k is kept.
    for (int k = 2; k <= 4; ++k) {
      const double wk = WG(c, k);
      if (wk > wbest) {
        best = k;
        wbest = wk;
      }
    }
    // IJG is 1-based, hence the -1.
    l[c - 1] = g[IJG(c, best) - 1];
  }
}

void OverlayMap::ltog(const double* l, double* g, int mode, const GridPair& pair) {
  check_sizes(*this, pair, "ltog");
  const auto [nlong, nlatg, nlonl, nlatl] = pair;
  const int nc = nlong * nlatg;
  for (int c = 0; c < nc; ++c) {
    // Entries START[c] up to START[c] + NENT[c] list the fine cells overlapping coarse cell c,
    // with their fractions.
    const std::size_t b = static_cast<std::size_t>(START[static_cast<std::size_t>(c)]);
    const std::size_t e = b + static_cast<std::size_t>(NENT[static_cast<std::size_t>(c)]);
    double v = 0.0;
    for (std::size_t k = b; k < e; ++k) v += FOVL_[k] * l[IOVL_[k] - 1];
    // A coarse cell without entries gets 0.
    g[c] = v;
  }
  if (mode == 0) return;
  // Here the coarse field is corrected towards the fine field's mean.
  correct_mean(g, nc, fine_mean(l), coarse_mean(g), mode);
}

void OverlayMap::ltog2(const double* l, double* g, int mode, const GridPair& pair, double vmiss) {
  check_sizes(*this, pair, "ltog2");
  const auto [nlong, nlatg, nlonl, nlatl] = pair;
  const int nc = nlong * nlatg;
  for (int c = 0; c < nc; ++c) {
    const std::size_t b = static_cast<std::size_t>(START[static_cast<std::size_t>(c)]);
    const std::size_t e = b + static_cast<std::size_t>(NENT[static_cast<std::size_t>(c)]);
    double v = 0.0, a = 0.0;
    for (std::size_t k = b; k < e; ++k) {
      const double x = l[IOVL_[k] - 1];
      // Missing values are found by exact equality with vmiss.
      if (x != vmiss) {
        v += FOVL_[k] * x;
        a += FOVL_[k];
      }
    }
    // AWEI_ keeps, for each coarse cell, the total overlap weight of the values that were present.
    AWEI_[static_cast<std::size_t>(c)] = a;
    // Dividing by `a` renormalises over the present values only; a cell with none of them gets
    // vmiss.
    g[c] = a > 0.0 ? v / a : vmiss;
  }
  if (mode == 0) return;
  correct_mean(g, nc, fine_mean(l), coarse_mean(g), mode);
}

}  // namespace vantor
