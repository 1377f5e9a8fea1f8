// data_gcm.nc: every panel of the plot file as a CF netCDF variable on its own
// grid, with its zonal means, titles and the request that made it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stats/zonal_mean.h"

namespace vantor {

inline constexpr const char* kCfPanelFile = "data_gcm.nc";

// The part of a year a panel is the mean of: a month, a three-month season
// or the whole year, each averaged over the years of the panel's record.
struct CfPeriod {
  int first_month = 1;  // 1..12; a season centred on January starts in December
  int months = 12;      // 1, 3 or 12
  friend bool operator==(const CfPeriod&, const CfPeriod&) = default;
};

// The period a panel's period label names: "mon: JAN" a month, "mon: DJF" the
// season of the season switch, "mon: ANNUAL" the whole year. Nothing for a
// label in days or of a month without a name: those are no calendar period.
std::optional<CfPeriod> cf_period_of_label(std::string_view label);

// What a panel shows, beside a period mean of one field.
enum class CfKind {
  field,          // the period mean of a run
  ensemble_mean,  // the mean of an ensemble's members
  ensemble_sd,    // the standard deviation across an ensemble's members
  significance,   // the two-ensemble test; its panel line's level picks the map
  difference,     // panel line 1 minus panel line 2
};

// One field block of the plot file, as the netCDF twin takes it.
struct CfPanel {
  std::string_view name;       // the field's name in the plot file (letters and digits)
  int ipan = 1;                // panel on the page
  int nlon = 0;
  int nlat = 0;
  const double* arr = nullptr;          // the field, nlon * nlat values, rows south to north
  const std::int32_t* iarr = nullptr;   // its plot-file integers after blanking
  double vmiss = -1.0e20;               // the flag the read declared for this field
  const ZonArr* zonal = nullptr;        // the panel's zonal means (its first field only)
  std::string_view title;               // long_name
  std::string_view area_means;          // the area-mean line of this field's own values, may be blank
  std::string_view statistics;          // correlation with panel 1 (subtitle2), may be blank
  std::string_view units_markup;        // units in the plotting markup
  std::vector<int> run, period, level;  // of each panel line the field came from
  std::string names;                    // the panel's field names, blank-separated
  std::string_view expression;          // the plotted expression
  CfKind kind = CfKind::field;
  int field_index = 1;                    // which of the panel's names this field is (1..)
  int field_count = 1;                    // how many names the panel has
  std::string_view field_name;            // the name as the request wrote it
  std::optional<CfPeriod> time;           // the part of the year the panel is the mean of, if it is one
  std::vector<std::string> source_files;  // the files the field was read from
};

class CfPanelFile {
 public:
  explicit CfPanelFile(std::string path = kCfPanelFile);
  // A file still open, or finished but not in place (the run ended by a fatal
  // error), is abandoned.
  ~CfPanelFile();
  CfPanelFile(const CfPanelFile&) = delete;
  CfPanelFile& operator=(const CfPanelFile&) = delete;

  // Starts the file under its temporary name, with the global attributes
  // known at the start. The previous file stays until commit(). The file's
  // header grows in memory as panels come; their values wait in an unnamed
  // scratch file until commit() writes them behind the header.
  void create(std::string_view source, std::string_view history);
  // The next panel written starts a new page.
  void start_page();
  // Writes one field block as variable p<page>_<panel>_<name>, and with the
  // panel's zonal means when it carries them.
  void add(const CfPanel& p);
  // Adds the request text, closes the file and renames it into place:
  // finish() and install().
  void commit(std::string_view request_text);
  // Adds the request text and the values and closes the file, still under its
  // temporary name. Every failure of writing it shows here.
  void finish(std::string_view request_text);
  // Renames the finished file into place (nothing when none is finished).
  void install();
  // Closes and removes the temporary file; the previous file stays as it was.
  void abandon() noexcept;

  bool is_open() const { return ncid_ >= 0; }
  const std::string& path() const { return path_; }
  std::string temp_path() const { return path_ + ".part"; }
  // The variable names written so far, in order.
  const std::vector<std::string>& variables() const { return vars_; }

  // The value written where the field has none.
  static constexpr double kFill = 9.969209968386869e36;

 private:
  void check(int status, std::string_view what) const;
  void spill(int var, const double* v, std::size_t n);
  // A coordinate axis: its dimension, its variable and its cell bounds.
  struct Axis {
    std::string name;
    const char* standard_name;
    const char* units;
    const char* axis;
  };
  int def_axis(const Axis& a, const std::vector<double>& centres, const std::vector<double>& bnds);
  int lat_dim(int nlat);
  int lon_dim(int nlon);
  // The time dimension of a period and its name, made at its first use.
  const std::pair<int, std::string>& time_dim(const CfPeriod& period);
  int def_var(const std::string& name, int ndims, const int* dims);
  void put_text(int var, const char* att, std::string_view text);
  void put_ints(int var, const char* att, const std::vector<int>& v);

  std::string path_;
  int ncid_ = -1;
  bool finished_ = false;                          // closed under the temporary name, not yet in place
  std::FILE* spill_ = nullptr;                     // the values, in the order of spilled_
  std::vector<std::pair<int, std::size_t>> spilled_;  // variable and its number of values
  int bnds_dim_ = -1;
  int page_ = 0;
  bool page_pending_ = true;
  std::map<int, int> lat_dims_, lon_dims_;  // grid size -> dimension id
  std::map<std::pair<int, int>, std::pair<int, std::string>> time_dims_;  // period -> dimension id and name
  std::set<std::string> taken_;
  std::vector<std::string> vars_;
  std::vector<double> buf_;
};

}  // namespace vantor
