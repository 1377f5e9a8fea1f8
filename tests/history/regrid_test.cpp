// Regridding between the grids of a pair: gtol, gtolnear, ltog, ltog2 and the mean corrections.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "history/grid_catalogue.h"
#include "history/overlay_map.h"
#include "text/fatal.h"

namespace vantor {
namespace {

// Sizes of the coarse grid (nlong x nlatg) and the fine grid (nlonl x nlatl), plus the flag passed
// to setmap.
struct Pair {
  int nlong, nlatg, nlonl, nlatl, iflag;
};

class Regrid : public ::testing::Test {
 protected:
  std::unique_ptr<OverlayMap> m = std::make_unique<OverlayMap>();
  // 16200 = 180 x 90 and 259200 = 720 x 360 cells, the largest pair setmap accepts, so one pair of
  // buffers fits every test.
  std::vector<double> g = std::vector<double>(16200), l = std::vector<double>(259200);

  // The area weights AREAG sum to one, so the weighted sum is the area mean; fine_mean does the
  // same on the fine grid with AREAL.
  double coarse_mean() const {
    double s = 0;
    for (int c = 1; c <= m->nlong() * m->nlatg(); ++c) s += g[static_cast<size_t>(c - 1)] * m->AREAG(c);
    return s;
  }
  double fine_mean() const {
    double s = 0;
    for (int c = 1; c <= m->nlonl() * m->nlatl(); ++c) s += l[static_cast<size_t>(c - 1)] * m->AREAL(c);
    return s;
  }
};

TEST_F(Regrid, ConstantFieldsStayConstant) {
  const Pair pairs[] = {{96, 48, 192, 96, 0}, {48, 40, 96, 48, 0}, {96, 48, 720, 360, 0},
                        {96, 48, 128, 64, 1}, {64, 73, 96, 48, 0}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(testing::Message() << p.nlonl << "x" << p.nlatl);
    // The same sizes with another flag change nothing, so a 1 x 1 map in between forces each pair
    // to be built anew.
    m->setmap(1, 1, 1, 1, 0);
    m->setmap(p.nlong, p.nlatg, p.nlonl, p.nlatl, p.iflag);
    const int nc = p.nlong * p.nlatg, nf = p.nlonl * p.nlatl;
    std::fill_n(g.begin(), nc, 287.5);
    // Correction 0 leaves the mean as it is; the sizes in braces must match the map's pair.
    m->gtol(g.data(), l.data(), 0, {p.nlong, p.nlatg, p.nlonl, p.nlatl});
    for (int c = 0; c < nf; ++c) ASSERT_NEAR(l[static_cast<size_t>(c)], 287.5, 1e-11) << c;
    std::fill_n(l.begin(), nf, -3.25);
    m->ltog(l.data(), g.data(), 0, {p.nlong, p.nlatg, p.nlonl, p.nlatl});
    for (int c = 0; c < nc; ++c) ASSERT_NEAR(g[static_cast<size_t>(c)], -3.25, 1e-12) << c;
  }
}

TEST_F(Regrid, IdenticalPairReturnsItsInput) {
  m->setmap(96, 48, 96, 48, 0);
  std::vector<double> in(4608);
  // Distinct, unsmooth values checked for exact equality below show that no neighbour is mixed in.
  for (int c = 0; c < 4608; ++c) in[static_cast<size_t>(c)] = std::sin(0.37 * c) * 100.0 + c;
  m->gtol(in.data(), l.data(), 0, {96, 48, 96, 48});
  m->ltog(in.data(), g.data(), 0, {96, 48, 96, 48});
  for (int c = 0; c < 4608; ++c) {
    ASSERT_EQ(l[static_cast<size_t>(c)], in[static_cast<size_t>(c)]);
    ASSERT_EQ(g[static_cast<size_t>(c)], in[static_cast<size_t>(c)]);
  }
}

TEST_F(Regrid, Ltog2SkipsMissingValues) {
  const double vmiss = -9999.0;
  m->setmap(96, 48, 192, 96, 0);
  // Every coarse cell covers fine columns 2i - 1 and 2i, half each.
  for (int r = 1; r <= 96; ++r) {
    for (int q = 1; q <= 192; ++q) {
      // The coarse column of fine column q; for example, q = 9 and q = 10 both give i = 5.
      const int i = (q + 1) / 2;
      double v = 10.0 * i;
      if (q % 2 == 1) v = vmiss;      // the western half of every cell is missing
      if (i == 5) v = vmiss;          // column 5 is wholly missing
      l[static_cast<size_t>(q - 1 + 192 * (r - 1))] = v;
    }
  }
  // Missing points are left out of each cell's average, so a cell with half its area present still
  // gives 10 i and AWEI holds that present fraction, 0.5; cell column 5 has no data and gets vmiss
  // with AWEI 0.
  m->ltog2(l.data(), g.data(), 0, {96, 48, 192, 96}, vmiss);
  for (int j = 1; j <= 48; ++j) {
    for (int i = 1; i <= 96; ++i) {
      const int c = i + 96 * (j - 1);
      if (i == 5) {
        EXPECT_EQ(g[static_cast<size_t>(c - 1)], vmiss);
        EXPECT_EQ(m->AWEI(c), 0.0);
      } else {
        EXPECT_NEAR(g[static_cast<size_t>(c - 1)], 10.0 * i, 1e-11);
        EXPECT_NEAR(m->AWEI(c), 0.5, 1e-12);
      }
    }
  }
  // The half-degree climatology pair.
  m->setmap(96, 48, 720, 360, 0);
  std::fill_n(l.begin(), 259200, vmiss);
  // Every other fine column holds 4 and the rest are missing; each coarse cell spans several fine
  // columns, so every cell receives 4.
  for (int c = 0; c < 259200; c += 2) l[static_cast<size_t>(c)] = 4.0;
  m->ltog2(l.data(), g.data(), 0, {96, 48, 720, 360}, vmiss);
  for (int c = 0; c < 4608; ++c) ASSERT_NEAR(g[static_cast<size_t>(c)], 4.0, 1e-12);
}

TEST_F(Regrid, MeanCorrections) {
  m->setmap(48, 40, 96, 48, 0);
  // Every seventh cell is a spike of 50, so interpolation alone shifts the area mean, as the guard
  // below requires.
  for (int c = 0; c < 48 * 40; ++c) g[static_cast<size_t>(c)] = (c % 7 == 0) ? 50.0 : 1.0 + 0.01 * c;
  m->gtol(g.data(), l.data(), 0, {48, 40, 96, 48});
  const double sg = coarse_mean();
  ASSERT_GT(std::fabs(fine_mean() - sg), 1e-6);  // interpolation changes the mean
  // Corrections 1 and -1 both bring the fine mean back to the coarse one.
  m->gtol(g.data(), l.data(), 1, {48, 40, 96, 48});
  EXPECT_NEAR(fine_mean(), sg, 1e-12);
  m->gtol(g.data(), l.data(), -1, {48, 40, 96, 48});
  EXPECT_NEAR(fine_mean(), sg, 1e-12);
  // A zero output mean leaves the multiplicative correction out.
  std::fill_n(g.begin(), 48 * 40, 0.0);
  // With an all-zero input the output must stay exactly zero under correction -1.
  m->gtol(g.data(), l.data(), -1, {48, 40, 96, 48});
  for (int c = 0; c < 4608; ++c) ASSERT_EQ(l[static_cast<size_t>(c)], 0.0);

  // The same corrections run in the fine-to-coarse direction; ltog2 sees no missing values here.
  m->setmap(96, 48, 128, 64, 0);
  for (int c = 0; c < 128 * 64; ++c) l[static_cast<size_t>(c)] = 2.0 + std::cos(0.01 * c);
  const double sl = fine_mean();
  m->ltog(l.data(), g.data(), 1, {96, 48, 128, 64});
  EXPECT_NEAR(coarse_mean(), sl, 1e-12);
  m->ltog(l.data(), g.data(), -1, {96, 48, 128, 64});
  EXPECT_NEAR(coarse_mean(), sl, 1e-12);
  m->ltog2(l.data(), g.data(), 1, {96, 48, 128, 64}, -9999.0);
  EXPECT_NEAR(coarse_mean(), sl, 1e-12);
}

TEST_F(Regrid, NearestPointPrefersTheLowestOfEqualWeights) {
  // Coarse centres on longitude 0, 3.75, ...; fine centres halfway between them.
  m->setmap(96, 48, 96, 96, 1);
  // Each coarse cell holds its own 1-based index, so a fine value names the coarse cell that was
  // chosen.
  for (int c = 0; c < 4608; ++c) g[static_cast<size_t>(c)] = c + 1;
  m->gtolnear(g.data(), l.data(), {96, 48, 96, 96});
  int ties = 0;
  for (int c = 1; c <= 96 * 96; ++c) {
    int best = 1;
    // The strict > keeps the lowest slot among equal weights.
    for (int k = 2; k <= 4; ++k) {
      if (m->WG(c, k) > m->WG(c, best)) best = k;
    }
    // When slots 1 and 2 are equal and above slot 3, the value must come from slot 1.
    if (m->WG(c, 1) == m->WG(c, 2) && m->WG(c, 1) > m->WG(c, 3)) {
      ++ties;
      EXPECT_EQ(l[static_cast<size_t>(c - 1)], g[static_cast<size_t>(m->IJG(c, 1) - 1)]);
    }
    ASSERT_EQ(l[static_cast<size_t>(c - 1)], m->IJG(c, best));
  }
  // Guards that this grid pair produced ties at all.
  EXPECT_GT(ties, 0);
}

TEST_F(Regrid, HalfDegreeFieldAveragedOntoTheStandardGrid) {
  m->setmap(96, 48, 360, 180, 0);
  for (int c = 0; c < 360 * 180; ++c) l[static_cast<size_t>(c)] = 250.0 + 30.0 * std::sin(0.37 * c);
  m->ltog(l.data(), g.data(), 0, {96, 48, 360, 180});
  // Each coarse cell against an independent overlap sum over every fine cell.
  for (int j = 1; j <= 48; ++j) {
    for (int i = 1; i <= 96; ++i) {
      // Cell extent is the latitude span times the longitude span, with boundary arrays indexed
      // from 0; the overlaps use the same measure, so each term is a share of this extent.
      const double area = (m->BLATG(j) - m->BLATG(j - 1)) * (m->BLONG(i) - m->BLONG(i - 1));
      double sum = 0.0;
      for (int r = 1; r <= 180; ++r) {
        const double dphi = std::min(m->BLATG(j), m->BLAT(r)) - std::max(m->BLATG(j - 1), m->BLAT(r - 1));
        // Rows that only touch the cell or miss it add nothing.
        if (dphi <= 0) continue;
        for (int q = 1; q <= 360; ++q) {
          const double dlam = std::min(m->BLONG(i), m->BLON(q)) - std::max(m->BLONG(i - 1), m->BLON(q - 1));
          if (dlam > 0) sum += dphi * dlam / area * l[static_cast<size_t>(q - 1 + 360 * (r - 1))];
        }
      }
      ASSERT_NEAR(g[static_cast<size_t>(i - 1 + 96 * (j - 1))], sum, 1e-10) << i << " " << j;
    }
  }
}

TEST_F(Regrid, CallsForAnotherPairThanTheMapEndTheRun) {
  // Before any setmap the map matches no pair, and afterwards every call with other sizes throws.
  EXPECT_THROW(m->ltog(l.data(), g.data(), 0, {96, 48, 192, 96}), Fatal);
  m->setmap(96, 48, 192, 96, 0);
  EXPECT_THROW(m->gtol(g.data(), l.data(), 0, {96, 48, 128, 64}), Fatal);
  EXPECT_THROW(m->gtolnear(g.data(), l.data(), {96, 40, 192, 96}), Fatal);
  EXPECT_THROW(m->ltog2(l.data(), g.data(), 0, {96, 48, 720, 360}, -9999.0), Fatal);
}

}  // namespace
}  // namespace vantor
