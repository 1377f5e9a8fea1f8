// Test rigs of the history tests: a temporary run directory with its run
// catalogue, and (FetchRig) a history reader over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/run_catalogue.h"
#include "history/history_reader.h"
#include "history/overlay_map.h"
#include "support/history_writer.h"
#include "support/temp_dir.h"
#include "text/arrays.h"
#include "text/fixed_text.h"
#include "support/read_value.h"

namespace vantor::test {

class HistoryRig : public ::testing::Test {
 protected:
  void SetUp() override {
    SiteConfig site;
    site.run_dir = dir.path().string();
    site.converter_dir = dir.path().string();
    init_catalogue(cat, site);
  }
  // Points slot s at run<s><tail> in the directory; gives its netCDF file name.
  std::string slot_file(int s, const std::string& tail = "") {
    cat.slot(s) = dir.file("run" + std::to_string(s) + tail);
    return cat.slot(s).str() + ".nc";
  }

  TempDir dir;
  RunCatalogue cat;
  // No land mask known until a 96 x 48 file gives one, as in the panel processor.
  std::unique_ptr<LandMask> imap = [] {
    auto m = std::make_unique<LandMask>();
    m->fill(-1);
    return m;
  }();
  int nlon = 0, nlat = 0;
};

class FetchRig : public HistoryRig {
 protected:
  void SetUp() override {
    HistoryRig::SetUp();
    reader = std::make_unique<HistoryReader>(cat, *map);
  }
  void fetch(const char* name, int iper, int irun, int lev = 1) {
    test::take(reader->readfiel2({Name8(name), iper, irun, lev}), field->data(), *imap, units, nlon, nlat, source);
  }
  double at(int p) const { return (*field)[static_cast<std::size_t>(p)]; }

  std::unique_ptr<OverlayMap> map = std::make_unique<OverlayMap>();
  std::unique_ptr<HistoryReader> reader;
  std::unique_ptr<Field> field = std::make_unique<Field>();
  Units30 units;
  SourceDescription source;  // what the fetches said of their source
};

}  // namespace vantor::test
