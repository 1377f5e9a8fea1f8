// A run of many files read by their coordinates: the files a pattern names,
// indexed once by variable and time range, each variable's chunks read as one
// record.
#include "history/cf_run.h"

#include <glob.h>
#include <netcdf.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <utility>

#include "history/classic_extent.h"
#include "history/file_checks.h"
#include "history/nc_text.h"
#include "text/fatal.h"
#include "text/shown_text.h"

namespace vantor {

namespace {

std::string quoted(std::string_view s) { return "\"" + shown_text(s) + "\""; }

// The variables of an open file that hold data: not coordinate variables
// (one dimension of their own name), not of fewer than two dimensions, and
// named by no other variable's "bounds", "climatology", "coordinates",
// "formula_terms", "ancillary_variables" or "cell_measures". Name order.
std::vector<std::pair<std::string, int>> data_variables(int ncid) {
  int nvars = 0;
  if (nc_inq_nvars(ncid, &nvars) != NC_NOERR) return {};
  std::set<std::string> named;
  for (int v = 0; v < nvars; ++v) {
    for (const char* att : {"bounds", "climatology", "coordinates", "formula_terms", "ancillary_variables",
                            "cell_measures"}) {
      std::istringstream words(text_or_empty(ncid, v, att));
      std::string w;
      while (words >> w) {
        if (w.back() != ':') named.insert(w);  // "term: variable" pairs name the variable after the colon
      }
    }
  }
  std::vector<std::pair<std::string, int>> out;
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1] = {}, dname[NC_MAX_NAME + 1] = {};
    int nd = 0, d0 = -1;
    if (nc_inq_varname(ncid, v, name) != NC_NOERR || nc_inq_varndims(ncid, v, &nd) != NC_NOERR) continue;
    if (nd == 1 && nc_inq_vardimid(ncid, v, &d0) == NC_NOERR && nc_inq_dimname(ncid, d0, dname) == NC_NOERR &&
        std::string_view(name) == dname) {
      continue;
    }
    if (nd < 2 || named.count(name) > 0) continue;
    out.emplace_back(name, v);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string date_of(const TimeAxis& t, std::size_t k) {
  return format_date(t.year[k], t.month[k], t.day[k]);
}

}  // namespace

// One file of the run.
struct CfRunReader::File {
  std::string path;
  bool owned = true;  // opened here (else the caller's open file)
  bool checked = false;  // its classic-format extent has been checked
  int ncid = -1;
  std::unique_ptr<CfFieldReader> reader;
  std::uint64_t used = 0;
};

CfRunReader::CfRunReader() = default;

CfRunReader::~CfRunReader() {
  for (auto& f : files_) {
    f->reader.reset();
    if (f->owned && f->ncid >= 0) nc_close(f->ncid);
  }
}

std::unique_ptr<CfRunReader> CfRunReader::of_file(int ncid, std::string file) {
  std::unique_ptr<CfRunReader> run(new CfRunReader());
  auto f = std::make_unique<File>();
  f->path = std::move(file);
  f->owned = false;
  f->ncid = ncid;
  f->reader = std::make_unique<CfFieldReader>(ncid, f->path);
  run->files_.push_back(std::move(f));
  return run;
}

std::unique_ptr<CfRunReader> CfRunReader::of_files(const std::string& pattern) {
  std::unique_ptr<CfRunReader> run(new CfRunReader());
  run->pattern_ = pattern;
  run->head_ = "*** Error: history files " + pattern + ": ";
  glob_t g{};
  const int rc = ::glob(pattern.c_str(), GLOB_MARK, nullptr, &g);
  std::vector<std::string> paths;
  if (rc == 0) {
    for (std::size_t k = 0; k < g.gl_pathc; ++k) {
      const std::string p = g.gl_pathv[k];
      if (!p.empty() && p.back() != '/') paths.push_back(p);  // directories are marked with a slash
    }
  }
  ::globfree(&g);
  if (rc != 0 && rc != GLOB_NOMATCH) {
    throw Fatal({"", run->head_ + (rc == GLOB_NOSPACE ? "out of memory" : "a directory cannot be read") +
                         " while finding the files of the pattern"});
  }
  if (paths.empty()) throw Fatal({"", run->head_ + "no file matches the pattern"});
  // A FIFO's open would wait for a writer: every match but a directory must be a regular file.
  for (const std::string& p : paths) require_regular_file(p, "*** Error: history file " + p + " (of " + pattern + ")");
  for (std::string& p : paths) {
    auto f = std::make_unique<File>();
    f->path = std::move(p);
    run->files_.push_back(std::move(f));
  }
  for (std::size_t k = 0; k < run->files_.size(); ++k) run->index(k);
  if (run->month_a_file()) {
    // Each file's sample spans its calendar month: dated anew with those lengths.
    run->lone_samples_span_months_ = true;
    run->records_.clear();
    for (auto& f : run->files_) f->reader.reset();
    for (std::size_t k = 0; k < run->files_.size(); ++k) run->index(k);
  }
  for (auto& [name, record] : run->records_) record.fault = run->record_fault(name, record.chunks);
  return run;
}

CfFieldReader& CfRunReader::reader(std::size_t k) {
  File& f = *files_[k];
  if (!f.reader) {
    if (open_files() >= kOpenFiles) {
      File* oldest = nullptr;
      for (auto& o : files_) {
        if (o->owned && o->reader && (!oldest || o->used < oldest->used)) oldest = o.get();
      }
      if (oldest) {
        oldest->reader.reset();
        nc_close(oldest->ncid);
        oldest->ncid = -1;
      }
    }
    // Opened again after it was closed for another: as it was at its first
    // open, when its extent was checked and its header indexed.
    stamps_.opened(f.path, "*** Error: history file " + f.path + " (of " + pattern_ + ")");
    if (!f.checked) {
      check_classic_extent(f.path);
      f.checked = true;
    }
    const int st = nc_open(f.path.c_str(), NC_NOWRITE, &f.ncid);
    if (st != NC_NOERR) {
      f.ncid = -1;
      throw Fatal({"", "*** Error: history file " + f.path + " (of " + pattern_ + ") cannot be opened: " +
                           nc_strerror(st)});
    }
    f.reader = std::make_unique<CfFieldReader>(f.ncid, f.path);
    if (lone_samples_span_months_) f.reader->lone_samples_span_months();
  }
  f.used = ++clock_;
  return *f.reader;
}

void CfRunReader::index(std::size_t k) {
  // The reader keeps the axes it reads here (the time axis and its bounds
  // among them) for the reads of the variable.
  CfFieldReader& r = reader(k);
  for (const auto& [name, varid] : data_variables(r.ncid())) {
    Chunk c;
    c.file = k;
    const CfVariableDates d = r.dates(varid, name);
    c.fault = d.fault;
    c.fixed = !d.has_time;
    if (c.fault.empty() && d.has_time) {
      const TimeAxis& t = d.time;
      const std::size_t last = t.size() - 1;
      c.calendar = t.calendar;
      c.bounds = d.bounds;
      c.begin = t.origin + t.beg.front();
      c.end = t.origin + t.end.back();
      c.first_length = t.length(0);
      c.last_length = t.length(last);
      c.first_date = date_of(t, 0);
      c.last_date = date_of(t, last);
      c.samples = t.size();
      c.first_month = t.year.front() * 12 + t.month.front() - 1;
      c.first_day = t.day.front();
    }
    records_[name].chunks.push_back(std::move(c));
  }
}

bool CfRunReader::month_a_file() const {
  bool any = false;
  for (const auto& [name, record] : records_) {
    std::vector<const Chunk*> dated;
    for (const Chunk& c : record.chunks) {
      if (!c.fixed && c.fault.empty()) dated.push_back(&c);
    }
    if (dated.size() < 2) continue;
    std::sort(dated.begin(), dated.end(), [](const Chunk* a, const Chunk* b) { return a->begin < b->begin; });
    for (std::size_t k = 0; k < dated.size(); ++k) {
      const Chunk& c = *dated[k];
      if (c.samples != 1 || c.bounds || c.first_day != dated.front()->first_day) return false;
      if (k > 0 && c.first_month <= dated[k - 1]->first_month) return false;
    }
    any = true;
  }
  return any;
}

std::string CfRunReader::record_fault(const std::string& variable, std::vector<Chunk>& chunks) const {
  for (const Chunk& c : chunks) {
    if (!c.fault.empty()) return c.fault;
  }
  if (chunks.size() < 2) return {};
  const std::string head = head_ + "variable " + quoted(variable) + ": ";
  auto path = [&](const Chunk& c) { return files_[c.file]->path; };
  const Chunk& first = chunks.front();
  for (const Chunk& c : chunks) {
    if (c.fixed != first.fixed) {
      const Chunk& fixed = c.fixed ? c : first;
      const Chunk& dated = c.fixed ? first : c;
      return head + "file " + path(fixed) + " gives it without time, file " + path(dated) +
             " with time; a field is either fixed or dated";
    }
  }
  if (first.fixed) {
    return head + "files " + path(chunks[0]) + " and " + path(chunks[1]) +
           " both give it without time; a fixed field comes from one file";
  }
  for (const Chunk& c : chunks) {
    if (c.calendar != first.calendar) {
      return head + "files " + path(first) + " and " + path(c) + " count time in different calendars (" +
             std::string(calendar_name(first.calendar)) + ", " + std::string(calendar_name(c.calendar)) + ")";
    }
  }
  std::stable_sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; });
  for (std::size_t k = 1; k < chunks.size(); ++k) {
    const Chunk& a = chunks[k - 1];
    const Chunk& b = chunks[k];
    // Bounds meet to rounding; lengths from midpoints only to about half a
    // sample at the ends of a file.
    const double tolerance = (a.bounds && b.bounds ? 0.01 : 0.5) * std::min(a.last_length, b.first_length);
    if (b.begin < a.end - tolerance) {
      return head + "files " + path(a) + " (samples " + a.first_date + " to " + a.last_date + ") and " + path(b) +
             " (samples " + b.first_date + " to " + b.last_date + ") overlap in time";
    }
    if (b.begin > a.end + tolerance) {
      return head + "a gap in time between files " + path(a) + " (last sample " + a.last_date + ") and " +
             path(b) + " (first sample " + b.first_date + ")";
    }
  }
  return {};
}

CfFieldResult CfRunReader::read(const CfFieldRequest& request) {
  if (pattern_.empty()) return files_.front()->reader->read(request);
  const auto it = records_.find(request.variable);
  if (it == records_.end()) return {};
  const Record& record = it->second;
  if (!record.fault.empty()) throw Fatal({"", record.fault});
  if (record.chunks.size() == 1) return reader(record.chunks.front().file).read(request);
  return read_record(request, record);
}

CfFieldResult CfRunReader::read_record(const CfFieldRequest& request, const Record& record) {
  const std::string head = head_ + "variable " + quoted(request.variable) + ": ";
  // The samples of the period in every chunk, and the samples of the whole
  // record in days of the first file's time axis.
  const std::vector<int> months = period_months(request.period, request.seasons);
  std::vector<std::size_t> of_month(months.size(), 0);
  std::vector<std::vector<std::size_t>> chosen;
  SourceDescription d;
  double origin = 0.0;
  std::size_t total = 0;
  const TimeAxis* long_samples = nullptr;  // a chunk's axis with means over more than a month
  for (const Chunk& c : record.chunks) {
    CfFieldReader& r = reader(c.file);
    const std::optional<CfVariableTime> t = r.timing(request.variable);
    if (!t || !t->axis) {
      throw Fatal({"", head + "file " + files_[c.file]->path + " no longer holds it as when the run was opened"});
    }
    const TimeAxis& a = *t->axis;
    if (&c == &record.chunks.front()) origin = a.origin;
    const double shift = a.origin - origin;
    for (std::size_t k = 0; k < a.size(); ++k) {
      d.sample_begin.push_back(a.beg[k] + shift);
      d.sample_end.push_back(a.end[k] + shift);
    }
    for (std::size_t m = 0; m < months.size(); ++m) of_month[m] += samples_of_month(a, months[m], request.years);
    if (!long_samples && std::find(a.month.begin(), a.month.end(), 0) != a.month.end()) long_samples = &a;
    chosen.push_back(period_samples(a, request.period, request.seasons, request.years));
    total += chosen.back().size();
  }
  for (std::size_t m = 0; m < months.size(); ++m) {
    if (of_month[m] == 0) {
      const std::string why = long_samples ? no_sample_of_month(*long_samples, months[m], request.years)
                                           : "no sample of " + std::string(month_name(months[m])) + years_text(request.years);
      throw Fatal({"", head + why});
    }
  }
  if (total == 0) throw Fatal({"", head + "no sample" + years_text(request.years)});

  // The sums over every chunk, in time order.
  CfSums sums;
  std::size_t first = files_.size();
  for (std::size_t k = 0; k < record.chunks.size(); ++k) {
    if (chosen[k].empty()) continue;
    const std::size_t f = record.chunks[k].file;
    reader(f).accumulate(request, chosen[k], sums);
    d.read_from(files_[f]->path);
    if (first == files_.size()) first = f;
  }
  CfFieldResult result = reader(first).finish(sums);
  result.source.sample_begin = std::move(d.sample_begin);
  result.source.sample_end = std::move(d.sample_end);
  result.source.files = std::move(d.files);
  return result;
}

std::vector<std::string> CfRunReader::files() const {
  std::vector<std::string> out;
  for (const auto& f : files_) out.push_back(f->path);
  return out;
}

std::vector<std::string> CfRunReader::variables() const {
  std::vector<std::string> out;
  if (pattern_.empty()) {
    for (const auto& [name, varid] : data_variables(files_.front()->ncid)) out.push_back(name);
    return out;
  }
  for (const auto& [name, record] : records_) out.push_back(name);
  return out;
}

int CfRunReader::open_files() const {
  int n = 0;
  for (const auto& f : files_) n += f->owned && f->ncid >= 0 ? 1 : 0;
  return n;
}

int CfRunReader::first_file_ncid() { return reader(0).ncid(); }

}  // namespace vantor
