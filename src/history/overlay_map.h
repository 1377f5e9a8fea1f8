// The overlay map between a coarse and a fine grid, and the regridding
// operations over it. One pair at a time; rebuilt only when the pair changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text/arrays.h"

namespace vantor {

// Where x falls in a table for linear interpolation: the interpolated value
// of f is w * f(i1) + (1 - w) * f(i2), i1 and i2 1-based.
struct Bracket {
  int i1;
  int i2;
  double w;
};

// Locates x in the ascending table a. `period` is 0 for a non-periodic axis
// (ends extend the end values) and 2 pi for longitudes (interpolation across
// longitude 0). A one-entry table gives i1 = i2 = 1 and w = 1.
Bracket vlocat(double x, std::span<const double> a, double period);

// Appends "<coarse lon><coarse lat> against<fine lon><fine lat>", each in 4 columns (for messages).
void append_pair(std::string& line, int nlong, int nlatg, int nlonl, int nlatl);

// The two grids of a regridding call: coarse nlong x nlatg, fine nlonl x nlatl.
struct GridPair {
  int nlong;
  int nlatg;
  int nlonl;
  int nlatl;
};

class OverlayMap {
 public:
  // Largest grids of a pair: coarse 180 x 90, fine 720 x 360.
  static constexpr int kMaxCoarseLon = 180;
  static constexpr int kMaxCoarseLat = 90;
  static constexpr int kMaxFineLon = 720;
  static constexpr int kMaxFineLat = 360;
  // Room for the overlay entries of every pair within these grids.
  static constexpr std::size_t kOverlayCapacity = std::size_t{1} << 20;

  OverlayMap();
  // With room for only `overlay_capacity` overlay entries in all (for tests
  // of the overflow message).
  explicit OverlayMap(std::size_t overlay_capacity);

  // Build the map of the pair (coarse NLONG x NLATG, fine NLONL x NLATL).
  // Free when the four sizes equal those of the pair last built.
  void setmap(int nlong, int nlatg, int nlonl, int nlatl, int iflag);

  // The regridding calls name the pair they expect; it must be the pair last
  // built (a Fatal otherwise).
  // Coarse g -> fine l, bilinear; mode 0 none, > 0 additive, < 0 multiplicative mean correction.
  void gtol(const double* g, double* l, int mode, const GridPair& pair);
  void gtolnear(const double* g, double* l, const GridPair& pair);
  // Fine l -> coarse g, area average over the overlay entries.
  void ltog(const double* l, double* g, int mode, const GridPair& pair);
  // As ltog, ignoring fine values equal to vmiss; a cell with none valid gets vmiss.
  void ltog2(const double* l, double* g, int mode, const GridPair& pair, double vmiss);

  // Read-only views of the pair last built (cells and slots 1-based).
  int nlong() const { return NLONGPREV; }
  int nlatg() const { return NLATGPREV; }
  int nlonl() const { return NLONPREV; }
  int nlatl() const { return NLATPREV; }
  // Overlay slots per coarse cell: the usual (NLATL / NLATG + 2) * (NLONL /
  // NLONG + 2), or more when a cell of the pair has more entries.
  int NOVL() const { return NOVL_; }
  // Number of overlay entries of coarse cell c.
  int entries(int c) const { return NENT[static_cast<std::size_t>(c - 1)]; }
  // Fine cell and fraction of slot k of coarse cell c (1 and 0.0 beyond its entries).
  int IOVL(int c, int k) const;
  double FOVL(int c, int k) const;
  // Coarse cell and weight k (1..4) of the bilinear interpolation at fine cell c.
  int IJG(int c, int k) const;
  double WG(int c, int k) const;
  double AREAG(int c) const { return AREAG_[static_cast<std::size_t>(c - 1)]; }
  double AREAL(int c) const { return AREAL_[static_cast<std::size_t>(c - 1)]; }
  // Sum of the fractions that contributed to coarse cell c in the last ltog2.
  double AWEI(int c) const { return AWEI_[static_cast<std::size_t>(c - 1)]; }
  // Latitudes (1..m) and sine-latitude edges (0..m) of the coarse and fine grid.
  double ALATG(int j) const { return ALATG_[static_cast<std::size_t>(j - 1)]; }
  double ALAT(int j) const { return ALAT_[static_cast<std::size_t>(j - 1)]; }
  double BLATG(int j) const { return BLATG_[static_cast<std::size_t>(j)]; }
  double BLAT(int j) const { return BLAT_[static_cast<std::size_t>(j)]; }
  double BLONG(int i) const { return BLONG_[static_cast<std::size_t>(i)]; }
  double BLON(int i) const { return BLON_[static_cast<std::size_t>(i)]; }

 private:
  // Adds the overlay entries of every coarse cell; with `fill` off only counts them.
  void overlay_pass(int iflag, bool fill);
  void check_pair(int nlong, int nlatg, int nlonl, int nlatl) const;
  double coarse_mean(const double* g) const;
  double fine_mean(const double* l) const;

  // The pair last built.
  int NLONGPREV = 0, NLATGPREV = 0, NLONPREV = 0, NLATPREV = 0;
  int NOVL_ = 0;
  std::size_t capacity_;

  // Geometry of the coarse grid.
  std::vector<double> ALATG_, WGAUSSG_, ALONG_, BLONG_, BLATG_;
  // Geometry of the fine grid.
  std::vector<double> ALAT_, WGAUSS_, ALON_, BLON_, BLAT_;
  // Bilinear positions per fine longitude and latitude.
  std::vector<std::int32_t> IG1_, IG2_, JG1_, JG2_;
  std::vector<double> P_, Q_;
  // Fine rows and columns holding each coarse cell's edges.
  std::vector<std::int32_t> IL1_, IL2_, JL1_, JL2_;
  // Overlay entries of coarse cell c: positions START[c-1] .. START[c-1] + NENT[c-1] - 1.
  std::vector<std::int32_t> NENT, START;
  WorkArray<std::int32_t> IOVL_;  // grown (never shrunk) to the entries of the largest pair met
  WorkArray<double> FOVL_;
  std::vector<double> AREAG_, AWEI_;
  WorkArray<double> AREAL_;
};

}  // namespace vantor
