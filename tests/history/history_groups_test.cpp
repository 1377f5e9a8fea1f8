// netCDF-4 files whose data sit in groups: a run names the group as
// PATH#/GROUP and reads it by its coordinates; a group the file lacks, or a
// file read without the group its data need, ends the run naming the file and
// what it holds. Text attributes stored as strings read like text.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <memory>
#include <string>
#include <vector>

#include "history/cf_field_reader.h"
#include "history/history_file.h"
#include "history_rig.h"
#include "support/nc_builder.h"
#include "text/fatal.h"
#include "support/read_value.h"

namespace vantor {
namespace {

// A 32 x 16 global field f(i, j) = i + 100 j (columns from 0 east, rows south
// to north) inside group `group` (a path such as "model/atmos"), with a
// string-typed title and units.
void write_grouped(const std::string& path, const std::vector<std::string>& groups) {
  test::NcBuilder f(path, NC_CLOBBER | NC_NETCDF4);
  int g = f.root();
  for (const std::string& name : groups) g = f.group(g, name);
  const int dlon = f.dim(g, "lon", 32), dlat = f.dim(g, "lat", 16);
  const int vlon = f.var(g, "lon", NC_DOUBLE, {dlon}), vlat = f.var(g, "lat", NC_DOUBLE, {dlat});
  f.text(g, vlon, "units", "degrees_east");
  f.text(g, vlat, "units", "degrees_north");
  const int vts = f.var(g, "TS", NC_DOUBLE, {dlat, dlon});
  f.strings(g, vts, "units", {"K"});
  f.strings(NC_GLOBAL, "title", {"grouped run"});
  std::vector<double> lon(32), lat(16), ts(32 * 16);
  for (int i = 0; i < 32; ++i) lon[static_cast<std::size_t>(i)] = 11.25 * i;
  for (int j = 0; j < 16; ++j) lat[static_cast<std::size_t>(j)] = -84.375 + 11.25 * j;
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 32; ++i) ts[static_cast<std::size_t>(i + 32 * j)] = i + 100.0 * j;
  }
  f.values(g, vlon, lon);
  f.values(g, vlat, lat);
  f.values(g, vts, ts);
  f.close();
}

class Groups : public test::HistoryRig {
 protected:
  std::unique_ptr<HistoryFileAccess> access = nullptr;
  void SetUp() override {
    HistoryRig::SetUp();
    access = std::make_unique<HistoryFileAccess>(cat);
  }
  std::string fatal_text(int s) {
    try {
      test::open_run(*access, s, *imap, nlon, nlat);
    } catch (const Fatal& f) {
      return f.joined();
    }
    return "no error";
  }
};

TEST_F(Groups, AGroupNamedInTheSlotIsReadAndOthersAreRefusedByName) {
  const std::string file = slot_file(1);
  write_grouped(file, {"model", "atmos"});
  const std::string base = cat.slot(1).str();

  // The same field read from a flat file and from its group.
  cat.slot(2) = dir.file("flat");
  write_grouped(cat.slot(2).str() + ".nc", {});
  ASSERT_EQ(fatal_text(2), "no error");
  ASSERT_NE(access->current()->cf, nullptr);
  EXPECT_EQ(std::string(access->title().view()).find("grouped run"), 0u);
  const CfFieldResult flat = access->current()->cf->read({"TS", 0, false, 1});
  ASSERT_TRUE(flat.found);
  ASSERT_TRUE(flat.units.has_value());
  EXPECT_EQ(*flat.units, "K");

  cat.slot(1) = base + "#/model/atmos";
  ASSERT_EQ(fatal_text(1), "no error");
  ASSERT_NE(access->current()->cf, nullptr);
  EXPECT_EQ(std::string(access->title().view()).find("grouped run"), 0u);
  const CfFieldResult grouped = access->current()->cf->read({"TS", 0, false, 1});
  ASSERT_TRUE(grouped.found);
  EXPECT_EQ(grouped.field, flat.field);

  // Without the group: the file says which groups it has.
  access = std::make_unique<HistoryFileAccess>(cat);
  cat.slot(1) = base;
  std::string t = fatal_text(1);
  EXPECT_NE(t.find("*** Error: history file " + file + ": no data variables ("), std::string::npos) << t;
  EXPECT_NE(t.find("its groups: model"), std::string::npos) << t;
  EXPECT_NE(t.find("name the group to read as PATH#/GROUP"), std::string::npos) << t;

  // A group the file lacks.
  cat.slot(1) = base + "#/model/ocean";
  t = fatal_text(1);
  EXPECT_NE(t.find("*** Error: history file " + file + ": no group \"/model/ocean\""), std::string::npos) << t;
  EXPECT_EQ(access->open_files(), 0);
}

// A group may use the dimensions and coordinates its parent defines: the
// coordinates (and the time bounds beside them) are found in the nearest
// enclosing group that has them.
TEST_F(Groups, AGroupReadsTheDimensionsAndCoordinatesOfItsParent) {
  const std::string file = slot_file(1);
  {
    test::NcBuilder f(file, NC_CLOBBER | NC_NETCDF4);
    const int dt = f.dim("time", 2), dy = f.dim("lat", 16), dx = f.dim("lon", 32), db = f.dim("nv", 2);
    const int vt = f.var("time", NC_DOUBLE, {dt}), vb = f.var("time_bnds", NC_DOUBLE, {dt, db});
    f.text(vt, "units", "days since 2001-01-01");
    f.text(vt, "calendar", "noleap");
    f.text(vt, "bounds", "time_bnds");
    const int vy = f.var("lat", NC_DOUBLE, {dy}), vx = f.var("lon", NC_DOUBLE, {dx});
    f.text(vy, "units", "degrees_north");
    f.text(vx, "units", "degrees_east");
    const int g = f.group(f.root(), "model");
    const int vts = f.var(g, "TS", NC_DOUBLE, {dt, dy, dx});
    f.text(g, vts, "units", "K");
    std::vector<double> lon(32), lat(16), ts;
    for (int i = 0; i < 32; ++i) lon[static_cast<std::size_t>(i)] = 11.25 * i;
    for (int j = 0; j < 16; ++j) lat[static_cast<std::size_t>(j)] = -84.375 + 11.25 * j;
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 32; ++i) ts.push_back(i + 100.0 * j + 1000.0 * k);
      }
    }
    f.values(vt, {15.5, 45.0});
    f.values(vb, {0, 31, 31, 59});
    f.values(vy, lat);
    f.values(vx, lon);
    f.values(g, vts, ts);
    f.close();
  }
  cat.slot(1) = cat.slot(1).str() + "#/model";
  ASSERT_EQ(fatal_text(1), "no error");
  ASSERT_NE(access->current()->cf, nullptr);
  const CfFieldResult jan = access->current()->cf->read({"TS", 1, false, 1});
  const CfFieldResult feb = access->current()->cf->read({"TS", 2, false, 1});
  ASSERT_TRUE(jan.found);
  ASSERT_TRUE(feb.found);
  EXPECT_EQ(jan.source.sample_end, (std::vector<double>{31, 59}));
  for (std::size_t k = 0; k < jan.field.size(); ++k) EXPECT_NEAR(feb.field[k] - jan.field[k], 1000.0, 1e-9) << k;
}

}  // namespace
}  // namespace vantor
