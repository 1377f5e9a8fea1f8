// The model's own history form, its conversion to netCDF and the hist2cdf command.
#include "history/model_form.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "history/history_conversion.h"
#include "support/temp_dir.h"
#include "text/fatal.h"

namespace vantor {
namespace {

// Builds a valid form that covers each shape: a 4 x 3 grid, two levels, three samples, a 15-byte
// title and one variable each with absent, "K" and empty units. Each variable's values run base,
// base + 1, ... in storage order, so any value read back names its own position.
ModelForm sample_form() {
  ModelForm f;
  f.nlon = 4;
  f.nlat = 3;
  f.lev = {1000.0f, 500.0f};
  f.time = {15.5f, 45.0f, 74.5f};
  // The length argument keeps the embedded NUL and the text after it, so a title read back as a C
  // string would stop after "of" and fail the comparisons below.
  f.title = std::string("a run\tof\0 tests", 15);
  auto values = [&](FormShape s, float base) {
    // form_values gives the count a shape needs on this grid; a wrong count is one of the faults
    // write_model_form refuses.
    std::vector<float> v(static_cast<size_t>(form_values(f, s)));
    for (size_t k = 0; k < v.size(); ++k) v[k] = base + static_cast<float>(k);
    return v;
  };
  // LMASK has no units and SLPJAN has empty units; the conversion test tells them apart as an
  // absent units attribute against one of length zero.
  f.vars.push_back({"LMASK", std::nullopt, FormShape::Fixed, values(FormShape::Fixed, 0.0f)});
  f.vars.push_back({"TS", "K", FormShape::Surface, values(FormShape::Surface, 200.0f)});
  f.vars.push_back({"T", "K", FormShape::Levels, values(FormShape::Levels, 300.0f)});
  f.vars.push_back({"SLPJAN", "", FormShape::Surface, values(FormShape::Surface, -1.5f)});
  return f;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const std::string& path, const std::string& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
}

// Overwrites the four bytes at offset at with v, least significant byte first, to match the file's
// little-endian layout; the string must already reach at + 4. Going through uint32 keeps negatives
// in two's complement, so -1 becomes ff ff ff ff and 2 becomes 02 00 00 00.
void put_i32(std::string& b, size_t at, std::int32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xff);
}

TEST(ModelForm, WrittenAndReadBack) {
  test::TempDir dir;
  const ModelForm f = sample_form();
  write_model_form(dir.file("run"), f);
  const ModelForm g = read_model_form(dir.file("run"));
  EXPECT_EQ(g.nlon, 4);
  EXPECT_EQ(g.nlat, 3);
  EXPECT_EQ(g.lev, f.lev);
  EXPECT_EQ(g.time, f.time);
  EXPECT_EQ(g.title, f.title);
  ASSERT_EQ(g.vars.size(), 4u);
  for (size_t v = 0; v < 4; ++v) {
    EXPECT_EQ(g.vars[v].name, f.vars[v].name);
    EXPECT_EQ(g.vars[v].units, f.vars[v].units);
    EXPECT_EQ(g.vars[v].shape, f.vars[v].shape);
    EXPECT_EQ(g.vars[v].data, f.vars[v].data);
  }
  // The layout starts with the mark and version 1, little-endian.
  const std::string b = bytes_of(dir.file("run"));
  // Eight mark bytes come first, then version 1 as a four-byte integer; the explicit length 12 is
  // needed because the literal's NULs would end a plain string.
  EXPECT_EQ(b.substr(0, 12), std::string("VNTRHIST\1\0\0\0", 12));
  EXPECT_EQ(b.substr(b.size() - 8), "VNTR-END");
  // No title, no levels.
  ModelForm h;
  h.nlon = 2;
  h.nlat = 1;
  h.time = {1.0f};
  h.vars.push_back({"V", std::nullopt, FormShape::Surface, {1.0f, 2.0f}});
  write_model_form(dir.file("small"), h);
  const ModelForm k = read_model_form(dir.file("small"));
  EXPECT_FALSE(k.title.has_value());
  EXPECT_TRUE(k.lev.empty());
  EXPECT_EQ(k.vars[0].data, h.vars[0].data);
}

// Each case spoils one part of an otherwise valid form, and write_model_form must throw Fatal
// whose text contains the case's what.
TEST(ModelForm, UnwritableFormsAreRefused) {
  test::TempDir dir;
  struct Case {
    const char* what;
    void (*spoil)(ModelForm&);
  };
  // "time" is refused just like a name that starts with a digit, renaming T to TS duplicates a
  // name, and clearing lev leaves the Levels variable T with nothing to span.
  const Case cases[] = {
      {"empty grid", [](ModelForm& f) { f.nlat = 0; }},
      {"invalid variable name", [](ModelForm& f) { f.vars[1].name = "1TS"; }},
      {"invalid variable name", [](ModelForm& f) { f.vars[1].name = "time"; }},
      {"twice", [](ModelForm& f) { f.vars[2].name = "TS"; }},
      {"has levels, the history none", [](ModelForm& f) { f.lev.clear(); }},
      {"wrong number of values", [](ModelForm& f) { f.vars[0].data.pop_back(); }},
  };
  for (const Case& c : cases) {
    ModelForm f = sample_form();
    c.spoil(f);
    try {
      write_model_form(dir.file("x"), f);
      ADD_FAILURE() << c.what;
    } catch (const Fatal& e) {
      EXPECT_NE(e.joined().find(c.what), std::string::npos) << e.joined();
    }
  }
}

// Variants of a valid file, each broken in one way.
struct Broken {
  // The text the error must contain; the empty one in the last case matches any message, so only
  // the file-name prefix is checked there.
  const char* what;
  std::string (*spoil)(std::string);
};

// Header offsets used here are 0 for the mark, 8 for the version, 12 and 16 for the grid sizes, 20
// for the level count, 24 for the sample count, 28 for the variable count and 32 for the title
// length. A 2^24 x 2^24 grid passes the header, but LMASK's data then runs past the end. Raising
// the count to 5 and cutting off the end mark makes a fifth record start where the file ends.
const Broken kBroken[] = {
    {"no VNTRHIST mark", [](std::string b) { b[0] = 'X'; return b; }},
    {"unsupported layout version 2", [](std::string b) { put_i32(b, 8, 2); return b; }},
    {"grid size 0 x 3 out of range", [](std::string b) { put_i32(b, 12, 0); return b; }},
    {"truncated in variable LMASK", [](std::string b) { put_i32(b, 12, 1 << 24); put_i32(b, 16, 1 << 24); return b; }},
    {"level count -1 out of range", [](std::string b) { put_i32(b, 20, -1); return b; }},
    {"sample count 2000000000 out of range", [](std::string b) { put_i32(b, 24, 2000000000); return b; }},
    {"variable count -5 out of range", [](std::string b) { put_i32(b, 28, -5); return b; }},
    {"bad length of the title", [](std::string b) { put_i32(b, 32, -2); return b; }},
    {"truncated", [](std::string b) { return b.substr(0, b.size() / 2); }},
    {"truncated in the header", [](std::string b) { return b.substr(0, 10); }},
    {"end mark missing", [](std::string b) { b[b.size() - 1] = 'X'; return b; }},
    {"data after the end mark", [](std::string b) { return b + "x"; }},
    {"truncated in variable SLPJAN", [](std::string b) { return b.substr(0, b.size() - 100); }},
    {"truncated in the variable name", [](std::string b) { put_i32(b, 28, 5); return b.substr(0, b.size() - 8); }},
    {"", [](std::string) { return std::string(); }},
};

TEST(ModelForm, MalformedFilesAreRejectedWithAMessage) {
  test::TempDir dir;
  write_model_form(dir.file("good"), sample_form());
  const std::string good = bytes_of(dir.file("good"));
  for (const Broken& c : kBroken) {
    SCOPED_TRACE(c.what);
    put_bytes(dir.file("bad"), c.spoil(good));
    try {
      read_model_form(dir.file("bad"));
      ADD_FAILURE() << "accepted";
    } catch (const Fatal& e) {
      EXPECT_NE(e.joined().find("model-form history file " + dir.file("bad") + ": "), std::string::npos);
      EXPECT_NE(e.joined().find(c.what), std::string::npos) << e.joined();
    }
  }
  // A bad shape and a bad name inside the first variable record (after a 15-byte title).
  std::string b = good;
  // The first variable record starts after the 32 header bytes, the 4-byte title length, the 15
  // title bytes, and 2 levels and 3 samples stored as 4-byte floats, which makes 71.
  const size_t var0 = 32 + 4 + 15 + 4 * 2 + 4 * 3;
  // Skips the name length, the 5 bytes of LMASK and four further bytes to reach the shape, which
  // becomes 7.
  put_i32(b, var0 + 4 + 5 + 4, 7);
  put_bytes(dir.file("bad"), b);
  EXPECT_THROW(read_model_form(dir.file("bad")), Fatal);
  b = good;
  b[var0 + 4] = '-';
  put_bytes(dir.file("bad"), b);
  EXPECT_THROW(read_model_form(dir.file("bad")), Fatal);
  EXPECT_THROW(read_model_form(dir.file("none")), Fatal);
}

TEST(Conversion, NetcdfFormHoldsEverythingTheReaderNeeds) {
  test::TempDir dir;
  const ModelForm f = sample_form();
  write_model_form(dir.file("run"), f);
  convert_history(dir.file("run"), dir.file("run.nc"));
  int ncid = 0;
  ASSERT_EQ(nc_open(dir.file("run.nc").c_str(), NC_NOWRITE, &ncid), NC_NOERR);
  auto dimlen = [&](const char* n) {
    int id = 0;
    size_t len = 0;
    EXPECT_EQ(nc_inq_dimid(ncid, n, &id), NC_NOERR) << n;
    nc_inq_dimlen(ncid, id, &len);
    return len;
  };
  EXPECT_EQ(dimlen("lon"), 4u);
  EXPECT_EQ(dimlen("lat"), 3u);
  EXPECT_EQ(dimlen("lev"), 2u);
  EXPECT_EQ(dimlen("time"), 3u);
  // One byte larger than the title and zeroed; the string is built with length 15, so the embedded
  // NUL is compared as well.
  char title[16] = {};
  ASSERT_EQ(nc_get_att_text(ncid, NC_GLOBAL, "title", title), NC_NOERR);
  EXPECT_EQ(std::string(title, 15), *f.title);
  int vid = 0, nd = 0;
  float buf[72];
  ASSERT_EQ(nc_inq_varid(ncid, "time", &vid), NC_NOERR);
  nc_get_var_float(ncid, vid, buf);
  EXPECT_EQ(buf[2], 74.5f);
  ASSERT_EQ(nc_inq_varid(ncid, "T", &vid), NC_NOERR);
  nc_inq_varndims(ncid, vid, &nd);
  EXPECT_EQ(nd, 4);
  // Sample 3, level 2, point (2, 1): slice 2 * 2 + 1 = 5 of the form.
  size_t start[4] = {2, 1, 0, 1}, count[4] = {1, 1, 1, 1};
  nc_get_vara_float(ncid, vid, start, count, buf);
  EXPECT_EQ(buf[0], 300.0f + 5 * 12 + 1);
  char units[8] = {};
  EXPECT_EQ(nc_get_att_text(ncid, vid, "units", units), NC_NOERR);
  EXPECT_EQ(std::string(units), "K");
  ASSERT_EQ(nc_inq_varid(ncid, "LMASK", &vid), NC_NOERR);
  nc_inq_varndims(ncid, vid, &nd);
  EXPECT_EQ(nd, 2);
  // Preset to 9 so that the zero expected for SLPJAN must come from the call; LMASK, which has no
  // units, has no attribute at all.
  size_t len = 9;
  EXPECT_NE(nc_inq_attlen(ncid, vid, "units", &len), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(ncid, "SLPJAN", &vid), NC_NOERR);
  EXPECT_EQ(nc_inq_attlen(ncid, vid, "units", &len), NC_NOERR);
  EXPECT_EQ(len, 0u);
  nc_close(ncid);
}

#ifdef VANTOR_HIST2CDF
// Runs the command through the shell with its path in single quotes and stderr discarded, so
// callers quote their own paths. Returns the exit status, or -1 when the child did not exit
// normally.
int run(const std::string& args) {
  const int st = std::system((std::string("'") + VANTOR_HIST2CDF + "' " + args + " 2>/dev/null").c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Hist2cdf, ConvertsBesideTheInput) {
  test::TempDir dir;
  write_model_form(dir.file("run a"), sample_form());
  EXPECT_EQ(run("-file -nostat -noucase '" + dir.file("run a") + "'"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("run a.nc")));
  int ncid = 0;
  ASSERT_EQ(nc_open(dir.file("run a.nc").c_str(), NC_NOWRITE, &ncid), NC_NOERR);
  nc_close(ncid);
}

TEST(Hist2cdf, MalformedInputLeavesNoFileBehind) {
  test::TempDir dir;
  write_model_form(dir.file("good"), sample_form());
  const std::string good = bytes_of(dir.file("good"));
  for (const Broken& c : kBroken) {
    SCOPED_TRACE(c.what);
    put_bytes(dir.file("run"), c.spoil(good));
    EXPECT_EQ(run("-file -nostat -noucase '" + dir.file("run") + "'"), 1);
    int files = 0;
    // Counts every entry except "good": only the broken input may remain, so a failed run leaves
    // no partial netCDF file.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename() != "good" ? 1 : 0;
    EXPECT_EQ(files, 1);  // only the input
  }
  // A missing input.
  EXPECT_EQ(run("-file -nostat -noucase '" + dir.file("none") + "'"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.nc")));
}

TEST(Hist2cdf, WrongCommandLines) {
  test::TempDir dir;
  write_model_form(dir.file("run"), sample_form());
  const std::string f = "'" + dir.file("run") + "'";
  // The bad lines are no arguments, options missing or out of order, an extra argument and an
  // empty file name; each must exit with 2.
  for (const std::string& args : {std::string(""), f, "-file -nostat " + f, "-nostat -file -noucase " + f,
                                  "-file -nostat -noucase " + f + " extra", std::string("-file -nostat -noucase ''")}) {
    EXPECT_EQ(run(args), 2) << args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("run.nc")));
}
#endif

}  // namespace
}  // namespace vantor
