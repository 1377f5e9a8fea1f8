// Test rig for the panel processor over an in-memory history, in a fresh working directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/request.h"
#include "core/run_catalogue.h"
#include "fields/fake_fetch.h"
#include "fields/field_catalogue.h"
#include "history/overlay_map.h"
#include "panel/other_sources.h"
#include "panel/panel_processor.h"
#include "sources/ccc_reader.h"
#include "sources/cru_reader.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "text/text_file.h"

namespace vantor::testing {

// A fetch that also describes its source as opening the run's history file
// would: the title "run <slot>", and the levels and samples of `history`.
class TitledFetch : public FieldFetch {
 public:
  explicit TitledFetch(FakeFetch& inner) : inner_(inner) {
    history.level_values = {500.0};  // one level, shown as 500
    history.sample_begin.assign(12, 0.0);
    history.sample_end.assign(12, 0.0);
  }
  FieldValue readfiel2(const FieldRead& r) override {
    FieldValue v = inner_.readfiel2(r);
    v.source.take(history);
    v.source.title = title_prefix + std::to_string(r.run);
    return v;
  }
  std::string title_prefix = "run ";
  SourceDescription history;

 private:
  FakeFetch& inner_;
};

using vantor::test::read_lines;

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

class PanelRig : public ::testing::Test {
 protected:
  PanelRig() {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    init_catalogue(cat, SiteConfig{});
    plot_file.create("data_gcm");
    summary_file.create("out_gcm");
    panel = std::make_unique<PanelProcessor>(cat, fields, other, plot_file, summary_file);
  }
  ~PanelRig() override { std::filesystem::current_path(old_dir_); }

  // Panel line p (1-based): run, period, level, names and expression. Names are
  // cleaned as the request parser leaves them.
  void line(int p, int run, int period, int level, std::vector<std::string> names, std::string expr = "") {
    const auto l = static_cast<std::size_t>(p - 1);
    req.IFILA[l] = run;
    req.IPER1[l] = req.IPER2[l] = period;
    req.IPER3[l] = 1;
    req.LEVEL[l] = level;
    int n = 0;
    for (std::size_t k = 0; k < kNames; ++k) {
      req.CNAME[l][k] = k < names.size() ? names[k] : "";
      if (!req.CNAME[l][k].blank()) ++n;
    }
    req.NNAME[l] = n;
    req.CEXPR[l] = expr.empty() ? std::string(req.CNAME[l][0].content()) : expr;
    iper[l] = period;
  }
  void page(int npanel, int idiff = 0) {
    req.NPANEL = npanel;
    req.IDIFF = idiff;
    req.NLINE = idiff == 1 ? 2 : npanel;
  }
  // One dopanel call per panel of the page (the vector component when `vector`).
  void call(int j, bool vector = false) {
    PanelCall c{j,
                req.NPANEL,
                req.IDIFF,
                req.IFILA,
                iper,
                req.LEVEL,
                req.IPOLE,
                req.NNAME,
                vector ? req.CNAMEV : req.CNAME,
                vector ? req.CEXPRV : req.CEXPR,
                req.CONTOUR};
    last = panel->process(c, nlon, nlat);
  }
  void run_page() {
    for (int j = 1; j <= req.NPANEL; ++j) call(j);
  }
  std::vector<std::string> plot_lines() {
    plot_file.flush();
    return read_lines("data_gcm");
  }
  std::vector<std::string> summary_lines() {
    summary_file.flush();
    return read_lines("out_gcm");
  }

  test::TempDir dir_;
  std::filesystem::path old_dir_;
  RunCatalogue cat;
  FakeFetch fetch;
  TitledFetch titled{fetch};
  TextFile plot_file;
  TextFile summary_file;
  FieldCatalogue fields{cat, titled, summary_file};
  OverlayMap overlay;
  CccReader ccc{cat};
  CruReader cru{cat.site, overlay};
  OtherSources other{cat, fields, ccc, cru};
  std::unique_ptr<PanelProcessor> panel;
  RequestBlock req;
  PanelInts iper{};
  std::int32_t nlon = 0;
  std::int32_t nlat = 0;
  PanelProcessor::PanelValue last;  // what the latest panel call wrote
};

}  // namespace vantor::testing
