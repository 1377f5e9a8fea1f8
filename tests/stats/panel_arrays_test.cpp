// The statistics take the panel processor's own arrays and texts as they are.
#include <gtest/gtest.h>

#include <memory>

#include "stats/area_means.h"
#include "stats/difference_stats.h"
#include "stats/zonal_mean.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor {
namespace {

TEST(PanelArrays, FullSizeFieldsOnTheStandardGrid) {
  auto arr = std::make_unique<Field>();
  auto arrsav = std::make_unique<Field>();
  auto imap = std::make_unique<LandMask>();
  arr->fill(-9.0);  // beyond the 96 x 48 points: must not be read
  imap->fill(7);
  for (int p = 0; p < kStdPoints; ++p) {
    (*arr)[static_cast<std::size_t>(p)] = 2.0;
    (*arrsav)[static_cast<std::size_t>(p)] = p % 96;
    (*imap)[static_cast<std::size_t>(p)] = p % 2;
  }
  ZonalMean zm;
  auto zon = std::make_unique<ZonArr>();
  zm.zonmean(*arr, *imap, *zon, 1, kStdLon, kStdLat, kMissing);
  EXPECT_DOUBLE_EQ((*zon)[0][kStdLat - 1], 2.0);

  FixedText<100> subtitle, subtitle2;
  globmean(*arr, *imap, subtitle, kStdLon, kStdLat);
  EXPECT_EQ(subtitle.content(), "globe=   2.000 ocn=   2.000 land=   2.000 range=   2.000    2.000");

  DifferenceStats ds;
  ds.docorrel(*arrsav, *arr, kStdLon, kStdLat, subtitle2);
  EXPECT_EQ(subtitle2.content(), "dmean=  45.500  rmsdf=  27.711  corr=   0.000");
}

}  // namespace
}  // namespace vantor
