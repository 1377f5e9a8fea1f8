// Writing the sample run set, file by file.
#include "sample/sample_set.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "sample/basin_map_file.h"
#include "sample/ccc_files.h"
#include "sample/cmip_files.h"
#include "sample/cru_files.h"
#include "sample/history_writers.h"
#include "sample/run_layout.h"
#include "sample/sample_paths.h"
#include "sample/site_file.h"
#include "sample/standard_mask.h"
#include "sample/storm_filter_files.h"
#include "text/fatal.h"

namespace vantor::sample {

namespace {

void write_text(const std::string& path, const std::string& text) {
  // "wb" truncates any file of an earlier set and writes the text byte for byte.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw Fatal(" *** Error: cannot create " + path);
  std::fwrite(text.data(), 1, text.size(), f);
  if (std::fclose(f) != 0) throw Fatal(" *** Error: cannot write " + path);
}

// One piece of the set: the files it writes and how.
struct Job {
  // Paths relative to the set directory, as reported by write_sample_set.
  std::vector<std::string> files;
  std::function<void()> write;
};

// Run the jobs on a few threads; the first failure (in job order) is rethrown.
void run_jobs(std::vector<Job>& jobs) {
  const unsigned hw = std::thread::hardware_concurrency();
  // Up to three workers, fewer with fewer hardware threads or jobs; the calling thread is one of
  // them, so 8 threads and 10 jobs give 3 workers and 2 spawned threads.
  const std::size_t workers = std::min<std::size_t>({3, hw == 0 ? 1 : hw, jobs.size()});
  std::vector<std::exception_ptr> errors(jobs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic increment hands out each job index exactly once across threads.
    for (std::size_t k = next++; k < jobs.size(); k = next++) {
      try {
        jobs[k].write();
      } catch (...) {
        // Each job has its own error slot, so no lock is needed.
        errors[k] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  // Errors are rethrown only after every thread has joined, so no worker still uses jobs or
  // errors; later failures are dropped.
  for (auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

std::string parent(const std::string& tail) {
  const auto slash = tail.rfind('/');
  // Empty when the tail has no slash, so the run's directory is the set directory itself.
  return slash == std::string::npos ? std::string() : tail.substr(0, slash);
}

}  // namespace

std::vector<std::string> write_sample_set(const std::string& dir_in, const std::string& mask_path, bool with_cmip) {
  const std::string dir = absolute_path(dir_in);
  make_directories(dir);
  std::vector<std::string> written;

  // An empty result means the mask was not found.
  const std::string mask_file = locate_standard_mask(mask_path);
  if (mask_file.empty()) {
    throw Fatal(" *** Error: the land-sea mask data/landmask_96x48.txt was found neither beside the program nor in the source tree");
  }
  StandardMask mask;
  read_standard_mask(mask_file, mask);
  const SampleGrid standard = standard_grid(mask);
  // Keyed by (nlon, nlat) so each resolution is built once; the standard grid goes in first, so
  // runs at its size use it rather than a derived copy.
  std::map<std::pair<int, int>, SampleGrid> grids;
  grids.emplace(std::make_pair(standard.nlon, standard.nlat), standard);

  for (const SampleRun& r : sample_runs()) {
    const auto key = std::make_pair(r.nlon, r.nlat);
    if (!grids.count(key)) grids.emplace(key, derived_grid(standard, r.nlon, r.nlat));
    // All directories are created before any job starts, so the concurrent jobs only write files.
    make_directories(dir + "/" + parent(r.tail));
  }
  for (const CccRun& r : ccc_runs()) make_directories(dir + "/" + parent(r.tail));
  make_directories(dir + "/Clim/Cru");
  make_directories(dir + "/Storm");
  make_directories(dir + "/Data/Datafiles/V2");
  if (with_cmip) make_directories(dir + "/cmip");

  // The jobs write disjoint files, so they may run side by side; the set
  // does not depend on their order.
  std::vector<Job> jobs;
  // Shared by the netCDF-writing jobs, the CMIP ones included, so they can serialise their netCDF
  // output.
  std::mutex netcdf_lock;
  // The CMIP-style runs, the longest jobs, first: each model's variables in
  // time chunks and its land fraction.
  if (with_cmip) {
    for (const CmipModel& m : cmip_models()) {
      Job job{{}, [&standard, &m, dir, &netcdf_lock] { write_cmip_model(dir + "/cmip", standard, m, &netcdf_lock); }};
      for (const std::string& f : cmip_file_names(m)) job.files.push_back("cmip/" + f);
      jobs.push_back(std::move(job));
    }
  }
  for (const SampleRun& r : sample_runs()) {
    // A pointer into the map stays valid: the map is not changed after this loop starts, and
    // std::map nodes do not move.
    const SampleGrid* g = &grids.at(std::make_pair(r.nlon, r.nlat));
    const std::string base = dir + "/" + r.tail;
    if (r.form == RunForm::NetCdf) {
      jobs.push_back({{r.tail + ".nc"}, [g, &r, base, &netcdf_lock] {
                        RunMonths months;
                        // Each job computes its run's months itself, so the twelve months of a run
                        // exist only while its job runs.
                        compute_run(*g, r.climate, months);
                        write_netcdf_history(base + ".nc", HistoryContent{*g, months, r.title, r.set, &netcdf_lock});
                      }});
    } else {
      jobs.push_back({{r.tail}, [g, &r, base] {
                        // Only the model's form: a netCDF form converted from an earlier set goes.
                        std::remove((base + ".nc").c_str());
                        RunMonths months;
                        compute_run(*g, r.climate, months);
                        write_model_form_history(base, HistoryContent{*g, months, r.title, r.set});
                      }});
    }
  }
  // The other model's monthly files.
  for (const CccRun& r : ccc_runs()) {
    Job job{{}, [&standard, &r, dir] { write_ccc_run(dir + "/" + r.tail, standard, r.climate); }};
    // Five monthly files per run, one per code.
    for (const char* code : {"gt", "pr", "ps", "gc", "to"}) job.files.push_back(r.tail + "_" + code + ".mon");
    jobs.push_back(std::move(job));
  }
  // Observed climatology, storm-filter maps and drainage basins.
  jobs.push_back({{"Clim/Cru/ctmp8190.dat", "Clim/Cru/cpre8190.dat", "Clim/Cru/ccld8190.dat"},
                  [&standard, dir] { write_cru_files(dir + "/Clim/Cru", standard); }});
  jobs.push_back({{"Storm/Runpresa/stormfilt.pres.djf.dat", "Storm/Runpresa/stormfilt.pres.jja.dat",
                   "Storm/Run34m2a/stormfilt.34m2a.djf.dat", "Storm/Run34m2a/stormfilt.34m2a.jja.dat"},
                  [&standard, dir] { write_storm_filter_files(dir + "/Storm", standard); }});
  jobs.push_back({{"Data/Datafiles/V2/data_basin_T31"},
                  [&standard, dir] { write_basin_map(dir + "/Data/Datafiles/V2/data_basin_T31", standard); }});
  run_jobs(jobs);
  // written follows job order, not completion order, so the list is the same on every run.
  for (const Job& j : jobs) written.insert(written.end(), j.files.begin(), j.files.end());

  // The site file and README are written last, on this thread, after all jobs have succeeded.
  write_text(dir + "/vantor.site", site_file_text(dir));
  written.push_back("vantor.site");
  write_text(dir + "/README.txt", readme_text(dir, with_cmip));
  written.push_back("README.txt");
  return written;
}

}  // namespace vantor::sample
