// The metrics of the sample job and of the CMIP example, checked against CDO:
// vantor runs both requests on the sample run set, vantor-plot writes their
// metrics from data_gcm.nc, and CDO computes every number again from the
// twin's variables (fldmean, fldstd, fldcor, fldsum over the cells where both
// have a value, the cell areas those of the listing's equal latitude bands,
// land and ocean from the mask file read here). The means the listing prints
// (the twin's area_means and statistics) agree to their printed precision.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "csv_records.h"
#include "plot/twin_panels.h"
#include "program_run.h"
#include "report_links.h"
#include "support/cdo_reference.h"

namespace vantor::plot {
namespace {

namespace fs = std::filesystem;

const fs::path kWork = fs::path(VANTOR_TEST_BINARY_DIR) / "example-metrics";

// Runs a shell command; its standard output.
std::string shell(const std::string& cmd, int* status = nullptr) {
  std::string out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    if (status) *status = st;
  }
  return out;
}

// The sample job (as tests/golden/run_sample_jobs.sh runs it: its verdict on
// the pinned outputs is its own test's business) and the CMIP example (as
// scripts/demo.sh runs it), once for the programs as built; the tests of
// this file may run in parallel processes, so one runs them under a lock.
void ensure_jobs() {
  fs::create_directories(kWork.parent_path());
  const int lock = ::open((kWork.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_GE(lock, 0);
  ::flock(lock, LOCK_EX);
  std::error_code ec;
  const auto made = fs::last_write_time(kWork / "cmip-job" / "listing.txt", ec);
  if (ec || made < fs::last_write_time(VANTOR_EXE)) {
    shell("'" VANTOR_SOURCE_DIR "/tests/golden/run_sample_jobs.sh' '" VANTOR_BUILD_DIR "' '" + kWork.string() +
          "' > /dev/null 2>&1");
    const fs::path cmip = kWork / "cmip-job";
    fs::remove_all(cmip);
    fs::create_directories(cmip);
    fs::copy_file(VANTOR_SOURCE_DIR "/examples/cmip.site", cmip / "vantor.site");
    shell("cd '" + cmip.string() +
          "' && '" VANTOR_EXE "' < '" VANTOR_SOURCE_DIR "/examples/cmip.req' > listing.txt 2>&1");
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
}

// The project's land-sea mask read straight from its file: 1 for land.
std::vector<double> land_of_file() {
  std::ifstream in(VANTOR_SOURCE_DIR "/data/landmask_96x48.txt");
  std::vector<double> land;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    for (const char c : line)
      if (c >= '0' && c <= '2') land.push_back(c != '0' ? 1.0 : 0.0);
  }
  return land;
}

// A (lat, lon) field of the 96 x 48 grid for CDO's ifthen: 1 where `land`
// is `want`, 0 elsewhere.
void write_mask(const fs::path& path, const std::vector<double>& land, double want) {
  int nc = -1, dims[2] = {-1, -1}, var = -1;
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &nc), NC_NOERR);
  ASSERT_EQ(nc_def_dim(nc, "lat", 48, &dims[0]), NC_NOERR);
  ASSERT_EQ(nc_def_dim(nc, "lon", 96, &dims[1]), NC_NOERR);
  ASSERT_EQ(nc_def_var(nc, "mask", NC_DOUBLE, 2, dims, &var), NC_NOERR);
  ASSERT_EQ(nc_enddef(nc), NC_NOERR);
  std::vector<double> v(land.size());
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = land[k] == want ? 1.0 : 0.0;
  ASSERT_EQ(nc_put_var_double(nc, var, v.data()), NC_NOERR);
  ASSERT_EQ(nc_close(nc), NC_NOERR);
}

struct Row {
  std::map<std::string, std::string> at;
  double num(const std::string& name) const {
    const std::string& s = at.at(name);
    return s.empty() ? std::nan("") : std::stod(s);
  }
};

std::vector<Row> read_rows(const fs::path& csv) {
  const auto records = test::csv_records(test::read_text(csv));
  std::vector<Row> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {
    Row row;
    for (std::size_t k = 0; k < records[0].size() && k < records[r].size(); ++k) row.at[records[0][k]] = records[r][k];
    rows.push_back(row);
  }
  return rows;
}

// The value of "name=" in a listing line, nothing when absent or n/a.
std::string listed(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name + "=");
  if (at == std::string::npos) return {};
  const std::string v = line.substr(at + name.size() + 1, 8);
  return v.find("n/a") == std::string::npos ? v : std::string();
}

// A number as the listing prints it: %8.3f, asterisks when wider.
std::string printed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%8.3f", v);
  return std::string(buf).size() > 8 ? "********" : buf;
}

bool close_to(double got, double want) {
  if (std::isnan(got) || std::isnan(want)) return std::isnan(got) && std::isnan(want);
  return std::abs(got - want) <= 1e-9 * std::max(1.0, std::abs(want));
}

// The names whose cells vantor blanks by name in the plot file and the twin.
bool blanked_by_name(const TwinField& f) {
  const std::string name = f.variable.substr(f.variable.find('_', f.variable.find('_') + 1) + 1);
  for (const char* n : {"TRANSP", "TRAVAP", "RUNOFF", "RUNOFT", "DRAIN", "PHIS", "ICEF", "ICEH", "TSO", "DTSO", "BRINE",
                        "FICEADV", "HICEADV", "CURLTAU", "TOCNDIF"})
    if (name == n) return true;
  return name.rfind("WET", 0) == 0 || name.rfind("WICE", 0) == 0;
}

void check_job(const fs::path& job, std::size_t min_rows) {
  SCOPED_TRACE(job.string());
  ASSERT_TRUE(fs::is_regular_file(job / "data_gcm.nc")) << "the job did not run";
  ASSERT_EQ(test::run_program(
                job, {VANTOR_PLOT_EXE, "data_gcm", "--format", "pdf", "-o", "plots", "--metrics", "metrics.csv"},
                (job / "plot.txt").string()),
            0)
      << test::read_text(job / "plot.txt");
  const std::vector<Row> rows = read_rows(job / "metrics.csv");
  ASSERT_GE(rows.size(), min_rows);
  const TwinPanels twin = read_twin_panels((job / "data_gcm.nc").string());
  ASSERT_TRUE(twin.readable) << twin.why;
  std::map<std::string, const TwinField*> field_of;
  for (const auto& [page, fields] : twin.pages)
    for (const TwinField& f : fields) field_of[f.variable] = &f;

  const fs::path tmp = job / "crosscheck";
  fs::create_directories(tmp);
  const std::string nc = (job / "data_gcm.nc").string();
  const std::vector<double> land = land_of_file();
  write_mask(tmp / "land.nc", land, 1.0);
  write_mask(tmp / "ocean.nc", land, 0.0);

  // The cell areas of a grid as the listing weights its rows: the cosine of
  // each equal band's centre (CDO's grid rNxM has those centres).
  std::map<std::string, std::string> area_of;
  auto area = [&](const TwinField& f) {
    const std::string grid = "r" + std::to_string(f.nlon) + "x" + std::to_string(f.nlat);
    if (!area_of.count(grid)) {
      const std::string file = (tmp / ("area-" + grid + ".nc")).string();
      shell("cdo -s -O -b F64 -expr,'cell_area=cos(rad(clat(" + f.variable + ")))' -setgrid," + grid + " -selvar," +
            f.variable + " '" + nc + "' '" + file + "' 2>&1");
      area_of[grid] = file;
    }
    return "-setgridarea," + area_of[grid] + " -setgrid," + grid + " ";
  };

  struct Cdo {
    std::string name, chain;
  };
  std::vector<std::vector<Cdo>> jobs;
  std::vector<const Row*> order;
  for (const Row& r : rows) {
    const TwinField* a = field_of.at(r.at.at("reference_variable"));
    const TwinField* b = field_of.at(r.at.at("run_variable"));
    const std::string g = area(*a);
    const std::string sa = g + "-selvar," + a->variable + " '" + nc + "'";
    const std::string sb = g + "-selvar," + b->variable + " '" + nc + "'";
    // The reference where both have a value: where |run| + 1 (never 0) is not missing.
    const std::string ca = "-ifthen -addc,1 -abs " + sb + " " + sa;
    const std::string cb = "-ifthen -addc,1 -abs " + sa + " " + sb;
    const std::string d = "-sub " + sb + " " + sa;
    const bool std_grid = a->nlon == 96 && a->nlat == 48;
    const std::string landf = "-setgrid,r96x48 '" + (tmp / "land.nc").string() + "' ";
    const std::string oceanf = "-setgrid,r96x48 '" + (tmp / "ocean.nc").string() + "' ";
    std::vector<Cdo> cdo = {{"reference_globe", "-fldmean " + ca},
                            {"run_globe", "-fldmean " + cb},
                            {"bias", "-fldmean " + d},
                            {"rmsd", "-sqrt -fldmean -sqr " + d},
                            {"crmsd", "-fldstd " + d},
                            {"reference_std", "-fldstd " + ca},
                            {"run_std", "-fldstd " + cb},
                            {"corr", "-fldcor " + ca + " " + cb},
                            {"points", "-fldsum -gec,-1e300 " + ca}};
    if (std_grid) {
      cdo.push_back({"reference_land", "-fldmean -ifthen " + landf + ca});
      cdo.push_back({"run_land", "-fldmean -ifthen " + landf + cb});
      cdo.push_back({"reference_ocean", "-fldmean -ifthen " + oceanf + ca});
      cdo.push_back({"run_ocean", "-fldmean -ifthen " + oceanf + cb});
    }
    order.push_back(&r);
    jobs.push_back(cdo);
  }
  // Eight rows at a time (each cdo runs its operators in threads of its own).
  std::vector<std::vector<std::pair<std::string, double>>> results(jobs.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t j = next++; j < jobs.size(); j = next++) {
      std::vector<std::pair<std::string, double>>& out = results[j];
      for (const Cdo& c : jobs[j]) {
        // Its warnings (levels named differently) aside; its missing value is
        // no value. CDO 2.1 ends a chain of this length with a segmentation
        // fault now and then (about 3 runs in 100 here, the same chain
        // alone): such a run is run again, up to eight times.
        std::string text;
        char* end = nullptr;
        double v = 0.0;
        for (int attempt = 0; attempt < 8; ++attempt) {
          text = shell("cdo -s -b F64 outputf,%.17g " + c.chain + " 2> /dev/null");
          v = std::strtod(text.c_str(), &end);
          if (end != text.c_str()) break;
        }
        if (end == text.c_str())
          ADD_FAILURE() << c.name << ": cdo says " << shell("cdo -s outputf,%g " + c.chain + " 2>&1 | head -c 2000");
        out.emplace_back(c.name, end == text.c_str() || std::abs(v) > 1e36 ? std::nan("") : v);
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < 8; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  int listed_rows = 0, not_listed = 0;
  for (std::size_t k = 0; k < results.size(); ++k) {
    const Row& r = *order[k];
    SCOPED_TRACE("page " + r.at.at("page") + " panel " + r.at.at("panel") + " (" + r.at.at("run_variable") + ")");
    for (const auto& [name, want] : results[k])
      EXPECT_TRUE(close_to(r.num(name), want)) << name << ": " << r.at.at(name) << " against CDO's " << want;
    // A ratio to a constant reference has no value, nor has a correlation with it.
    if (r.num("reference_std") > 1e-20) {
      EXPECT_TRUE(close_to(r.num("std_ratio"), r.num("run_std") / r.num("reference_std")));
    } else {
      EXPECT_TRUE(std::isnan(r.num("std_ratio")) && std::isnan(r.num("corr")));
    }
    EXPECT_TRUE(close_to(r.num("dmean"), -r.num("bias")));

    // What the listing printed of the same fields. Fields that vantor blanks
    // by their name (src/panel/plot_scaling.cpp: ocean cells of WET..., land
    // cells of TSO, CURLTAU, ...) keep values in those cells for the
    // listing's statistics while the twin and the pages leave them blank; the
    // metrics follow the twin, so those rows are not the listing's.
    const TwinField* a = field_of.at(r.at.at("reference_variable"));
    const TwinField* b = field_of.at(r.at.at("run_variable"));
    if (blanked_by_name(*a) || blanked_by_name(*b)) {
      ++not_listed;
      continue;
    }
    ++listed_rows;
    auto valid = [](const TwinField& f) {
      long long n = 0;
      for (const double v : f.values) n += std::isnan(v) ? 0 : 1;
      return n;
    };
    const long long both = std::stoll(r.at.at("points"));
    // The means over the cells where both have a value are the listed ones
    // when neither field loses a cell of its own.
    if (both == valid(*a) && both == valid(*b)) {
      if (const std::string v = listed(a->area_means, "globe"); !v.empty()) {
        EXPECT_EQ(printed(r.num("reference_globe")), v);
      }
      if (const std::string v = listed(b->area_means, "globe"); !v.empty()) {
        EXPECT_EQ(printed(r.num("run_globe")), v);
      }
    }
    // dmean, rmsdf and corr: the listing's comparison of the same cells.
    if (const std::string v = listed(b->statistics, "dmean"); !v.empty()) {
      EXPECT_EQ(printed(r.num("dmean")), v) << b->statistics;
      EXPECT_EQ(printed(r.num("crmsd")), listed(b->statistics, "rmsdf")) << b->statistics;
      if (!std::isnan(r.num("corr"))) {
        EXPECT_EQ(printed(r.num("corr")), listed(b->statistics, "corr")) << b->statistics;
      }
    }
  }
  EXPECT_GE(listed_rows, static_cast<int>(rows.size()) - 5) << not_listed << " rows of fields blanked by name";
}

TEST(ExampleMetrics, SampleJobAgreesWithCdoAndTheListing) {
  if (vantor::test::on_path("cdo").empty()) GTEST_SKIP() << "cdo is not installed";
  ensure_jobs();
  check_job(kWork / "job", 20);
}

TEST(ExampleMetrics, CmipExampleAgreesWithCdoAndTheListing) {
  if (vantor::test::on_path("cdo").empty()) GTEST_SKIP() << "cdo is not installed";
  ensure_jobs();
  check_job(kWork / "cmip-job", 10);
}

}  // namespace
}  // namespace vantor::plot
