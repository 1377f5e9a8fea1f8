// readfile: naming, conversion, dimensions, levels, time bounds, title, mask codes and the open-file pool.
#include "history/history_file.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/run_catalogue.h"
#include "history/grid_catalogue.h"
#include "history/model_form.h"
#include "history_rig.h"
#include "support/history_writer.h"
#include "support/nc_builder.h"
#include "support/temp_dir.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor {
namespace {

using test::HistoryDesc;
using test::HistVar;

double zero_fn(int, int, int, int) { return 0.0; }

class ReadFile : public test::HistoryRig {
 protected:
  std::unique_ptr<HistoryFileAccess> access;

  void SetUp() override {
    HistoryRig::SetUp();
    imap->fill(7);
    access = std::make_unique<HistoryFileAccess>(cat);
  }
  // What the open file says of itself.
  const SourceDescription& file() const { return access->current()->description; }
  // Base name of slot s inside the temporary directory.
  std::string base(int s) {
    slot_file(s);
    return cat.slot(s).str();
  }
  void write(int s, const HistoryDesc& d) { test::write_history(base(s) + ".nc", d); }
  static HistoryDesc grid_of(int nlon, int nlat) {
    HistoryDesc d;
    d.nlon = nlon;
    d.nlat = nlat;
    return d;
  }
  static HistoryDesc standard(const char* mask, test::ValueFn fn) {
    HistoryDesc d = grid_of(96, 48);
    d.vars.push_back({mask, std::nullopt, std::move(fn)});
    return d;
  }
  void read(int s) { test::open_run(*access, s, *imap, nlon, nlat); }
  std::string fatal_text(int s) {
    try {
      read(s);
    } catch (const Fatal& f) {
      return f.joined();
    }
    return "no error";
  }
};

TEST_F(ReadFile, TimeBoundsAreMidpointsWithMirroredEnds) {
  HistoryDesc d = grid_of(48, 40);
  d.times = {15, 45, 75};
  write(3, d);
  read(3);
  EXPECT_EQ(nlon, 48);
  EXPECT_EQ(nlat, 40);
  ASSERT_EQ(file().samples(), 3);
  EXPECT_EQ(file().sample_begin[0], 0.0);
  EXPECT_EQ(file().sample_begin[1], 30.0);
  EXPECT_EQ(file().sample_begin[2], 60.0);
  EXPECT_EQ(file().sample_end[0], 30.0);
  EXPECT_EQ(file().sample_end[1], 60.0);
  EXPECT_EQ(file().sample_end[2], 90.0);

  d.times = {15.5};
  write(4, d);
  read(4);
  EXPECT_EQ(file().samples(), 1);
  EXPECT_EQ(file().sample_begin[0], 15.0);
  EXPECT_EQ(file().sample_end[0], 16.0);
  // The open file's grid, which every slice read takes.
  EXPECT_EQ(access->current()->nlon, 48);
  EXPECT_EQ(access->current()->nlat, 40);
}

TEST_F(ReadFile, LevelsFromTheLevDimension) {
  HistoryDesc d = grid_of(48, 40);
  write(1, d);
  read(1);
  EXPECT_EQ(file().levels(), 1);
  EXPECT_EQ(file().level_value(1), 1000.0);  // a single level shows 1000

  // The title shows 1000 x the coordinate.
  d.levels = {1000, 850, 500.5};
  write(2, d);
  read(2);
  EXPECT_EQ(file().levels(), 3);
  EXPECT_EQ(file().level_values, (std::vector<double>{1.0e6, 850.0e3, 500.5e3}));
  EXPECT_EQ(file().level_value(5), 500.5e3) << "a level beyond the last shows the last";

  d.levels = {700};
  write(5, d);
  read(5);
  EXPECT_EQ(file().levels(), 1);
  EXPECT_EQ(file().level_value(1), 1000.0);
}

TEST_F(ReadFile, MaskCodesAndModelKindOnStandardFiles) {
  // LMASK values 0.0, 1.0, 2.0, 2.6, -0.6, 2.5, -1.5 at the first points; 3.0 and 7.0 after.
  const double vals[] = {0.0, 1.0, 2.0, 2.6, -0.6, 2.5, -1.5, 3.0, 7.0, 1.49};
  write(11, standard("LMASK", [&](int i, int j, int, int) { return j == 1 && i <= 10 ? vals[i - 1] : 1.0; }));
  read(11);
  const int expect[] = {0, 1, 2, 0, -1, 0, -2, 0, 0, 1};
  for (int p = 0; p < 10; ++p) EXPECT_EQ((*imap)[static_cast<size_t>(p)], expect[p]) << p;
  EXPECT_EQ((*imap)[4607], 1);
  EXPECT_EQ((*imap)[4608], 7);  // beyond the standard grid: the file's codes cover 96 x 48 points only
  EXPECT_TRUE(file().model_kind == "SRF");

  // An atmosphere-model file: ORO.
  write(1, standard("ORO", [](int i, int, int, int) { return i % 3; }));
  read(1);
  EXPECT_TRUE(file().model_kind == "CCM");
  EXPECT_EQ((*imap)[0], 1);
  EXPECT_EQ((*imap)[2], 0);

  // Another grid leaves the mask alone; its kind is its own.
  write(2, grid_of(48, 40));
  read(2);
  EXPECT_TRUE(file().model_kind == "CCM");
  EXPECT_EQ((*imap)[0], 1);
}

// A file on another grid has no land-sea codes: the caller's mask stays as it
// was (the panel's is -1, unknown, until a 96 x 48 file gives one).
TEST_F(ReadFile, FirstCallOnAnotherGridLeavesTheMaskUnknown) {
  EXPECT_EQ(access->current(), nullptr);
  write(1, grid_of(48, 40));
  read(1);
  EXPECT_EQ(access->current()->codes, nullptr);
  for (int p = 0; p < kMaxPoints; ++p) ASSERT_EQ((*imap)[static_cast<size_t>(p)], 7);
  EXPECT_TRUE(file().model_kind == "CCM");
  // A later 96 x 48 file with LMASK sets the mask, which another grid keeps;
  // the model kind is always that of the file opened last.
  write(11, standard("LMASK", zero_fn));
  read(11);
  EXPECT_TRUE(file().model_kind == "SRF");
  read(1);
  EXPECT_TRUE(file().model_kind == "CCM");
  EXPECT_EQ((*imap)[0], 0);
  // A land-surface file on another grid is one too.
  HistoryDesc land = grid_of(48, 40);
  land.vars.push_back({"LMASK", std::nullopt, zero_fn});
  write(12, land);
  read(12);
  EXPECT_TRUE(file().model_kind == "SRF");
}

TEST_F(ReadFile, TitleIsCleanedCutAndBlankWhenAbsent) {
  HistoryDesc d = grid_of(48, 40);
  d.title = std::string("run\tone\0x", 9) + "\x7f" + "\xc3\xa9";
  write(1, d);
  read(1);
  EXPECT_EQ(access->title().str(), std::string("run one x"));
  EXPECT_EQ(access->title().view().substr(0, 13), "run one x    ");

  d.title = std::string(100, 'a');
  write(2, d);
  read(2);
  EXPECT_EQ(access->title().str(), std::string(80, 'a'));

  // An untitled file is untitled: no title of an earlier read stays.
  d.title.reset();
  write(3, d);
  read(3);
  EXPECT_TRUE(access->title().blank());
}

TEST_F(ReadFile, ExistingNetcdfFormIsOpenedWithoutConversion) {
  write(1, grid_of(48, 40));
  std::ofstream(base(1)) << "model form too";
  read(1);
  EXPECT_TRUE(access->CMD().empty());
}

// A stand-in converter that records its arguments one per line and copies a
// prepared netCDF file to "<last argument>.nc".
void write_stand_in(const std::string& path, const std::string& record, const std::string& prepared) {
  std::ofstream f(path);
  f << "#!/bin/sh\n"
    << "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << "'\n"
    << "for a; do last=$a; done\n"
    << "cp '" << prepared << "' \"$last.nc\"\n";
  f.close();
  ::chmod(path.c_str(), 0755);
}

TEST_F(ReadFile, ModelFormOnlyIsConvertedByTheConverterThenOpened) {
  const std::string prepared = dir.file("prepared.nc");
  HistoryDesc d = grid_of(48, 40);
  d.title = "converted";
  test::write_history(prepared, d);
  write_stand_in(dir.file("hist2cdf"), dir.file("args"), prepared);
  // A name with a blank inside: passed as one argument, no shell involved.
  cat.slot(7) = dir.file("run 7");
  std::ofstream(cat.slot(7).str()) << "model form";
  read(7);
  std::ifstream rec(dir.file("args"));
  std::stringstream all;
  all << rec.rdbuf();
  EXPECT_EQ(all.str(), dir.file("hist2cdf") + "\n-file\n-nostat\n-noucase\n" + dir.file("run 7") + "\n");
  ASSERT_EQ(access->CMD().size(), 5u);
  EXPECT_EQ(access->CMD()[4], dir.file("run 7"));
  EXPECT_EQ(access->title().str(), "converted");
  struct stat st;
  EXPECT_EQ(::stat((dir.file("run 7") + ".nc").c_str(), &st), 0);
}

#ifdef VANTOR_HIST2CDF
TEST_F(ReadFile, TheRealConverterTurnsTheModelFormIntoNetcdf) {
  cat.site.converter_dir = std::filesystem::path(VANTOR_HIST2CDF).parent_path().string();
  ModelForm f;
  f.nlon = 96;
  f.nlat = 48;
  f.time = {15.5, 45.0};
  f.title = "model form run";
  ModelFormVar mask{"LMASK", "flag", FormShape::Fixed, std::vector<float>(4608, 1.0f)};
  mask.data[0] = 0.0f;
  f.vars.push_back(mask);
  write_model_form(base(11), f);
  read(11);
  EXPECT_EQ(file().samples(), 2);
  EXPECT_EQ(access->title().str(), "model form run");
  EXPECT_TRUE(file().model_kind == "SRF");
  EXPECT_EQ((*imap)[0], 0);
  EXPECT_EQ((*imap)[1], 1);
}
#endif

TEST_F(ReadFile, MissingHistoryEndsTheRunNamingBothForms) {
  base(3);
  EXPECT_EQ(fatal_text(3), "\n*** Error: history file " + dir.file("run3") + "[.nc] not found\n");
}

TEST_F(ReadFile, NoCatalogueSlotEndsTheRunBeforeOpeningAnything) {
  for (int s : {0, -1, 101}) {
    const std::string t = fatal_text(s);
    EXPECT_NE(t.find("history read of run " + std::to_string(s) + ":"), std::string::npos) << t;
  }
  // The first call did not happen yet.
  EXPECT_EQ((*imap)[0], 7);
}

TEST_F(ReadFile, FailedConversionEndsTheRunNamingTheFile) {
  std::ofstream(base(1)) << "model form";
  // No converter at all.
  std::string t = fatal_text(1);
  EXPECT_NE(t.find("*** Error: history file " + base(1) + ".nc cannot be opened after conversion: "), std::string::npos)
      << t;
  EXPECT_NE(t.find("could not be started"), std::string::npos) << t;
  // A netCDF form that is no netCDF file.
  std::ofstream(base(2) + ".nc") << "garbage";
  t = fatal_text(2);
  EXPECT_NE(t.find("*** Error: history file " + base(2) + ".nc cannot be opened: NetCDF: "), std::string::npos) << t;
}

// Writes a netCDF file with the given dimensions only (and a time variable when "time" is one).
void write_dims(const std::string& path, std::initializer_list<std::pair<const char*, size_t>> dims) {
  test::NcBuilder f(path);
  for (const auto& [name, len] : dims) {
    const int id = f.dim(name, len);
    if (std::string(name) == "time" || std::string(name) == "lev") f.var(name, NC_FLOAT, {id});
  }
  f.close();
}

TEST_F(ReadFile, FilesBeyondTheCapacitiesOrIncompleteEndTheRun) {
  struct Case {
    std::initializer_list<std::pair<const char*, size_t>> dims;
    const char* message;
  };
  const Case cases[] = {
      // A file of another layout is read by its coordinates; without data it says what it has instead.
      {{{"lat", 48}, {"time", 1}}, "no data variables (its dimensions: lat 48, time 1)"},
      {{{"longitude", 96}, {"latitude", 48}, {"time", 1}},
       "no data variables (its dimensions: longitude 96, latitude 48, time 1)"},
      {{{"lon", 96}, {"time", 1}}, "no data variables (its dimensions: lon 96, time 1)"},
      {{{"lon", 48}, {"lat", 40}}, "no data variables (its dimensions: lon 48, lat 40)"},
      {{{"lon", 48}, {"lat", 40}, {"time", 0}}, "no time samples"},
      {{{"lon", 48}, {"lat", 40}, {"time", 1001}}, "more than 1000 time samples"},
      {{{"lon", 48}, {"lat", 40}, {"lev", 101}, {"time", 1}}, "more than 100 levels"},
      {{{"lon", 721}, {"lat", 10}, {"time", 1}}, "grid 721 x 10 is empty or beyond the largest grids"},
      {{{"lon", 96}, {"lat", 361}, {"time", 1}}, "grid 96 x 361 is empty"},
      {{{"lon", 95}, {"lat", 91}, {"time", 1}}, "grid 95 x 91 is empty"},
      {{{"lon", 96}, {"lat", 48}, {"time", 1}}, "neither \"LMASK\" nor \"ORO\": NetCDF: Variable not found"},
  };
  int s = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    write_dims(base(++s) + ".nc", c.dims);
    const std::string t = fatal_text(s);
    EXPECT_NE(t.find("*** Error: history file " + base(s) + ".nc: " + c.message), std::string::npos) << t;
  }
  // A netCDF-4 file whose data sit only in groups names its groups.
  {
    test::NcBuilder f(base(39) + ".nc", NC_CLOBBER | NC_NETCDF4);
    f.dim(f.group(f.root(), "atmos"), "lon", 4);
    f.group(f.root(), "land");
    f.close();
    const std::string t = fatal_text(39);
    EXPECT_NE(t.find("no data variables (no dimensions; its groups: atmos, land); name the group to read as "
                     "PATH#/GROUP in the run catalogue or vantor.site"),
              std::string::npos)
        << t;
  }
  // A file refused leaves nothing open.
  EXPECT_EQ(access->open_files(), 0);
  // A lev dimension without its variable.
  {
    test::NcBuilder f(base(40) + ".nc");
    f.dim("lon", 4);
    f.dim("lat", 2);
    f.dim("lev", 2);
    f.var("time", NC_FLOAT, {f.dim("time", 1)});
    f.close();
  }
  EXPECT_NE(fatal_text(40).find("variable \"lev\": NetCDF: Variable not found"), std::string::npos);
  // The largest grids are accepted.
  write_dims(base(41) + ".nc", {{"lon", 720}, {"lat", 360}, {"time", 1}});
  write_dims(base(42) + ".nc", {{"lon", 95}, {"lat", 90}, {"time", 1}});
  read(41);
  EXPECT_EQ(nlon, 720);
  read(42);
  EXPECT_EQ(nlat, 90);
}

TEST_F(ReadFile, SwitchingBackToAPooledFileRepeatsEveryEffect) {
  HistoryDesc a = standard("LMASK", [](int i, int, int, int) { return i % 2; });
  a.title = "land run";
  a.times = {1, 2, 3};
  write(11, a);
  HistoryDesc b = grid_of(48, 40);
  b.title = "coarse run";
  b.levels = {1000, 500};
  write(2, b);
  HistoryDesc c = standard("ORO", [](int, int, int, int) { return 1.0; });
  c.times = {10};
  write(1, c);

  read(11);
  read(2);
  EXPECT_EQ(access->title().str(), "coarse run");
  EXPECT_EQ(file().levels(), 2);
  read(1);
  EXPECT_TRUE(file().model_kind == "CCM");
  EXPECT_EQ((*imap)[0], 1);
  EXPECT_EQ(access->opens(), 3);
  // Back to run 11: title, levels, samples, model kind and mask as on the first opening.
  (*imap)[1] = 55;
  read(11);
  EXPECT_EQ(access->opens(), 3);
  EXPECT_EQ(access->title().str(), "land run");
  EXPECT_EQ(file().levels(), 1);
  EXPECT_EQ(file().level_value(1), 1000.0);
  EXPECT_EQ(file().samples(), 3);
  EXPECT_EQ(file().sample_end[2], 3.5);
  EXPECT_TRUE(file().model_kind == "SRF");
  EXPECT_EQ((*imap)[0], 1);
  EXPECT_EQ((*imap)[1], 0);
  EXPECT_EQ(nlon, 96);
  read(2);
  EXPECT_EQ(nlon, 48);
  EXPECT_EQ(file().levels(), 2);
  EXPECT_TRUE(file().model_kind == "CCM");
  EXPECT_EQ(access->open_files(), 3);
  access->close_all();
  EXPECT_EQ(access->open_files(), 0);
  read(2);
  EXPECT_EQ(access->opens(), 4);
}

TEST_F(ReadFile, PoolClosesTheLeastRecentlyUsedFile) {
  for (int s = 1; s <= OpenFilePool::kFiles + 2; ++s) write(s, grid_of(48, 40));
  for (int s = 1; s <= OpenFilePool::kFiles + 2; ++s) read(s);
  EXPECT_EQ(access->open_files(), OpenFilePool::kFiles);
  EXPECT_EQ(access->opens(), OpenFilePool::kFiles + 2);
  read(OpenFilePool::kFiles + 2);  // still open
  EXPECT_EQ(access->opens(), OpenFilePool::kFiles + 2);
  read(1);  // closed before: opened again
  EXPECT_EQ(access->opens(), OpenFilePool::kFiles + 3);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Coordinates added to a written history file: lon and lat variables over
// their dimensions, with the given values.
void add_coordinates(const std::string& file, const std::vector<double>& lon, const std::vector<double>& lat) {
  test::NcBuilder f(file, test::NcBuilder::Existing{});
  int vlon = -1, vlat = -1;
  if (nc_inq_varid(f.root(), "lon", &vlon) != NC_NOERR) vlon = f.var("lon", NC_DOUBLE, {f.dim_id("lon")});
  if (nc_inq_varid(f.root(), "lat", &vlat) != NC_NOERR) vlat = f.var("lat", NC_DOUBLE, {f.dim_id("lat")});
  f.values(vlon, lon);
  f.values(vlat, lat);
  f.close();
}

std::vector<double> evenly(int n, double first, double step) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = first + step * k;
  return v;
}

// Only a file whose coordinates, where it has them, are the catalogue's for
// its sizes, and which then holds the model's land-sea mask, is read by index
// as the model writes it; a file of another program on such a grid, or one
// whose own coordinates place its columns or rows otherwise, is read by those
// coordinates (whether they can be placed is decided when a variable is read).
TEST_F(ReadFile, CoordinatesDecideWhetherAFileIsReadByIndex) {
  struct Case {
    const char* what;
    std::vector<double> lon, lat;
    bool by_index;
    const char* mask = "ORO";  // the model's mask variable the file holds; null: none
  };
  const std::vector<double> lon0 = evenly(48, 0.0, 7.5), lat_sn = evenly(40, -87.75, 4.5);
  std::vector<double> lat_cat(40), w(40);
  grid_latitudes(40, lat_cat.data(), w.data());
  for (double& v : lat_cat) v *= 180.0 / M_PI;
  const Case cases[] = {
      {"the catalogue's coordinates", evenly(48, 3.75, 7.5), lat_cat, true},
      {"the catalogue's coordinates and LMASK", evenly(48, 3.75, 7.5), lat_cat, true, "LMASK"},
      {"the catalogue's coordinates without the model's mask", evenly(48, 3.75, 7.5), lat_cat, false, nullptr},
      {"the first centre on 0", lon0, lat_cat, false},
      {"rows evenly spaced", evenly(48, 3.75, 7.5), lat_sn, false},
      {"north to south", lon0, evenly(40, 87.75, -4.5), false},
      {"from -180", evenly(48, -180.0, 7.5), lat_sn, false},
      {"from 180", evenly(48, 180.0, 7.5), lat_sn, false},
      {"regional columns", evenly(48, 10.0, 0.5), lat_sn, false},
      {"regional rows", lon0, evenly(40, 20.0, 0.5), false},
      {"cyclic column", evenly(48, 0.0, 360.0 / 47), lat_sn, false},
      {"rows out of order", lon0, [] { auto v = evenly(40, -87.75, 4.5); std::swap(v[3], v[4]); return v; }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryDesc d = grid_of(48, 40);
    d.vars.push_back({"TS", "K", [](int i, int j, int, int) { return i + 100.0 * j; }});
    if (c.mask) d.vars.push_back({c.mask, "flag", [](int i, int, int, int) { return i < 24 ? 1.0 : 0.0; }});
    write(4, d);
    add_coordinates(base(4) + ".nc", c.lon, c.lat);
    access = std::make_unique<HistoryFileAccess>(cat);
    EXPECT_EQ(fatal_text(4), "no error");
    ASSERT_NE(access->current(), nullptr);
    EXPECT_EQ(access->current()->cf == nullptr, c.by_index);
  }
}

}  // namespace
}  // namespace vantor
