// A value marked missing stays missing through every step: whatever a source
// marks (the climatology's -200 over the oceans, PRECIPI's 999 outside its
// land points, a failed read's -1e20), no area mean, range, difference
// statistic, zonal mean or colour scale of the plot file is made from it.
// Checked over every panel of the sample request and of blocks that mix the
// flagged sources with model fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_rig.h"
#include "sample/sample_set.h"
#include "support/temp_dir.h"

namespace vantor::e2e {
namespace {

std::string block(const std::vector<std::string>& lines) {
  std::string s = "  pa\n";
  for (const auto& l : lines) s += l + "\n";
  return s + "*\n";
}

// Blocks that put flagged fields next to model fields: differences both ways,
// a comparison page whose first panel is flagged, failed reads alone and in an
// ensemble, and the sources whose flags no name announces.
std::string flagged_blocks() {
  std::string r;
  r += block({panel_line(-1, 1, 1, 1, 1, 1, 0, {"CRU_TOBS"}), panel_line(-1, 1, 1, 1, 1, 1, 0, {"TS2"})});
  r += block({panel_line(-1, 1, 7, 7, 1, 1, 0, {"TS2"}), panel_line(-1, 1, 7, 7, 1, 1, 0, {"CRU_TOBS"})});
  r += block({panel_line(3, 1, 0, 0, 1, 1, 0, {"CRU_TOBS"}), panel_line(3, 1, 0, 0, 1, 1, 0, {"TS2"}),
              panel_line(3, 1, 0, 0, 1, 1, 0, {"PRECIPI"})});
  r += block({panel_line(2, 1, 0, 0, 1, 1, 0, {"TS2"}), panel_line(2, 1, 0, 0, 1, 1, 0, {"NOSUCH"})});
  r += block({panel_line(1, -30, 0, 0, 1, 1, 0, {"NOSUCH"})});
  r += block({panel_line(1, 51, 1, 1, 1, 1, 0, {"DCCC_PR"})});
  r += block({panel_line(1, 51, 7, 7, 1, 1, 0, {"DCCC_GT"})});
  r += block({panel_line(1, 1, 0, 0, 1, 1, 0, {"PME"})});
  return r;
}

// The numbers of a statistics text ("globe=   1.000 ocn= ..." or "dmean= ...").
std::vector<std::string> fields_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while ((p = text.find('=', p)) != std::string::npos) {
    ++p;
    std::size_t w = 8;
    if (text.compare(p - 6, 6, "range=") == 0) {
      out.push_back(text.substr(p, 8));
      p += 9;
    }
    out.push_back(text.substr(p, w));
  }
  return out;
}

// The quoted texts of a subtitle line.
std::vector<std::string> quoted(const std::string& line) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while ((p = line.find('\'', p)) != std::string::npos) {
    const std::size_t q = line.find('\'', p + 1);
    if (q == std::string::npos) break;
    out.push_back(line.substr(p + 1, q - p - 1));
    p = q + 1;
  }
  return out;
}

// A statistic that a flag went into: the flag itself, or (for -1e20) a sum
// too wide for its field. A difference of two quantities may be wide for
// good reason, so asterisks count only in area-mean lines.
bool is_flag_text(const std::string& f, bool area_means) {
  return (area_means && f.find('*') != std::string::npos) || f == "-200.000" || f == " 999.000" || f == "-9999.00";
}

// Whether a value read back from the plot file is a failed read's flag.
// (-200 and 999 are ordinary values of other fields: surface pressure in mb,
// a heat flux; their panels are checked by their blank points below.)
bool near_flag(double v) { return std::fabs(v + 1.0e20) <= 1.0e18; }

class MissingValues : public SampleRunsTest {};

TEST_F(MissingValues, NoFlagReachesAStatisticOrAColourScale) {
  test::TempDir work;
  std::filesystem::copy_file(runs_->file("vantor.site"), work.file("vantor.site"));
  std::ifstream sample(std::string(VANTOR_SOURCE_DIR) + "/examples/sample.req");
  std::stringstream req;
  req << flagged_blocks() << sample.rdbuf();
  std::ofstream(work.file("request")) << req.str();
  const std::string cmd = "cd '" + work.path().string() + "' && '" VANTOR_EXE "' < request > listing 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  std::ifstream in(work.file("data_gcm"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  int panels = 0, fields = 0, blank_points = 0;
  double range_lo = 0.0, range_hi = 0.0;
  bool range_known = false;
  std::string title;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (l.rfind("title='", 0) == 0) {
      title = l;
      ++panels;
      range_known = false;
    } else if (l.rfind("subtitle='", 0) == 0) {
      for (const std::string& text : quoted(l)) {
        if (text.rfind("globe=", 0) != 0 && text.rfind("dmean=", 0) != 0) continue;
        const bool area_means = text.rfind("globe=", 0) == 0;
        for (const std::string& f : fields_of(text)) EXPECT_FALSE(is_flag_text(f, area_means)) << title << "\n" << text;
        const auto r = text.find("range=");
        if (r != std::string::npos && text.substr(r + 6, 8) != "     n/a") {
          range_lo = std::atof(text.substr(r + 6, 8).c_str());
          range_hi = std::atof(text.substr(r + 15, 8).c_str());
          range_known = true;
        }
      }
    } else if (l.rfind("real ", 0) == 0 && l.find("anorm=") != std::string::npos) {
      // The scale comes from the points that hold a value (a -1e20 in it
      // would shrink anorm to 1e-17), and no point that is not blank reads
      // back as a flag.
      ++fields;
      const double anorm = std::atof(l.substr(l.find("anorm=") + 6, 15).c_str());
      const int nlat = std::atoi(l.substr(l.find(',') + 1, 4).c_str());
      for (int j = 1; j <= nlat; ++j) {
        std::istringstream row(lines[n + static_cast<std::size_t>(j)]);
        for (long long v; row >> v;) {
          if (v == -9999) {
            ++blank_points;
            continue;
          }
          if (near_flag(1.0001 * static_cast<double>(v) / anorm)) {
            ADD_FAILURE() << title << "\n" << l << "\nrow " << j << " holds " << v;
            break;
          }
        }
      }
      EXPECT_GT(anorm, 1.0e-10) << title << "\n" << l;
    } else if (l.rfind("readf zonfield", 0) == 0) {
      // Zonal means: the marker of a row without values, or a mean of values,
      // which lies inside the panel's range when its subtitle gives one.
      std::istringstream row(lines[n + 1]);
      for (double v; row >> v;) {
        if (v == -9999.0) continue;
        EXPECT_LT(std::fabs(v), 1.0e6) << title << "\n" << l;
        if (range_known && l.find("all:") != std::string::npos) {
          EXPECT_GE(v, range_lo - 0.001) << title;
          EXPECT_LE(v, range_hi + 0.001) << title;
        }
      }
    }
  }
  EXPECT_GT(panels, 60);
  EXPECT_GT(fields, panels);
  EXPECT_GT(blank_points, 3 * 3000) << "the flagged panels' points without data are blank";
}

}  // namespace
}  // namespace vantor::e2e
