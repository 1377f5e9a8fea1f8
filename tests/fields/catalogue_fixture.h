// Test fixture around one FieldCatalogue over a FakeFetch: calls readfiel and
// checks the result point by point.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/run_catalogue.h"
#include "fake_fetch.h"
#include "fields/field_catalogue.h"
#include "text/arrays.h"
#include "text/fixed_text.h"
#include "text/text_file.h"

namespace vantor::testing {

class CatalogueTest : public ::testing::Test {
 protected:
  // A read of the mean, or of what `stat` asks for.
  // The value is taken as the panel takes it: the field, and the units,
  // land-sea codes, grid size and description where it gives them.
  void readfiel(std::string_view name, int iper, int irun, int level = 1) {
    last = fc.read({Name8(name), iper, irun, level, stat}, {imap, cunits, nlon, nlat});
    std::copy(last.field.begin(), last.field.end(), out->begin());
    nlon = last.nlon;
    nlat = last.nlat;
    if (last.units) cunits = *last.units;
    if (last.mask) std::copy(last.mask->begin(), last.mask->end(), imap.begin());
    source.take(last.source);
  }
  Stat stat = Stat::mean;
  // Result at longitude index i, latitude index j (1-based).
  double at(int i, int j) const {
    return (*out)[static_cast<std::size_t>((j - 1) * kStdLon + i - 1)];
  }

  // Every point of the result equals want(i, j) exactly; reports the first miss.
  void expect_field(const std::function<double(int, int)>& want) const {
    ASSERT_EQ(nlon, kStdLon);
    ASSERT_EQ(nlat, kStdLat);
    for (int j = 1; j <= kStdLat; ++j) {
      for (int i = 1; i <= kStdLon; ++i) {
        const double w = want(i, j);
        if (at(i, j) != w) {
          ADD_FAILURE() << "point (" << i << ", " << j << "): got " << at(i, j) << ", want " << w;
          return;
        }
      }
    }
  }

  RunCatalogue cat;
  FakeFetch fetch;
  TextFile summary;
  FieldCatalogue fc{cat, fetch, summary};
  std::unique_ptr<Field> out = std::make_unique<Field>();
  LandMask imap{};
  Units30 cunits;
  std::int32_t nlon = 0;
  std::int32_t nlat = 0;
  SourceDescription source;  // of the last read
  FieldValue last;
};

}  // namespace vantor::testing
