// Reading and writing the model's own history form (layout in docs/history-form.md).
#include "history/model_form.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <set>

#include "text/fatal.h"
#include "text/shown_text.h"

namespace vantor {

namespace {

// The file starts and ends with these 8-byte marks; the reader rejects a file whose leading or
// closing 8 bytes differ.
constexpr char kMagic[8] = {'V', 'N', 'T', 'R', 'H', 'I', 'S', 'T'};
constexpr char kEndMark[8] = {'V', 'N', 'T', 'R', '-', 'E', 'N', 'D'};
// Written after the opening mark; the reader accepts no other value.
constexpr std::int32_t kVersion = 1;
// Byte limits on names, units and title, checked on both write and read, so a corrupt length
// cannot make the reader allocate without bound.
constexpr std::size_t kMaxName = 64;
constexpr std::size_t kMaxUnits = 1024;
constexpr std::size_t kMaxTitle = 65536;
constexpr std::int32_t kMaxCount = 1 << 24;  // any one size: longitudes, latitudes, levels, samples, variables

// Values are stored little-endian. On a little-endian host the value passes through; elsewhere its
// bytes are reversed (0x11223344 becomes 0x44332211). Reversal is its own inverse, so this one
// function both encodes and decodes.
std::uint32_t to_le(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return v;
  return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}

// Names become netCDF variable names: a letter or underscore, then letters,
// digits and underscores; the coordinate names are taken.
bool valid_name(const std::string& n) {
  if (n.empty() || n.size() > kMaxName) return false;
  for (std::size_t i = 0; i < n.size(); ++i) {
    const char c = n[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit is allowed only after the first character: x1 passes, 1x fails.
    if (!(alpha || (digit && i > 0))) return false;
  }
  return n != "lon" && n != "lat" && n != "lev" && n != "time";
}

// True when a*b fits in 64 bits, with out then holding the product; this uses the GCC/Clang
// builtin.
bool mul(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Horizontal slices in one variable: 12 samples and 5 levels give 1, 12 and 60 for Fixed, Surface
// and Levels.
std::uint64_t slices_of(FormShape shape, std::uint64_t nlev, std::uint64_t ntim) {
  switch (shape) {
    case FormShape::Fixed: return 1;
    case FormShape::Surface: return ntim;
    case FormShape::Levels: return ntim * nlev;
  }
  return 0;
}

// Output with every failure turned into a Fatal naming the file.
class Out {
 public:
  // wb truncates an existing file at once, before any byte is written.
  explicit Out(const std::string& path) : path_(path) {
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) fail(std::strerror(errno));
  }
  ~Out() {
    if (f_) std::fclose(f_);
  }
  void bytes(const void* p, std::size_t n) {
    if (n && std::fwrite(p, 1, n, f_) != n) fail(std::strerror(errno));
  }
  void i32(std::int32_t v) {
    const std::uint32_t u = to_le(static_cast<std::uint32_t>(v));
    bytes(&u, 4);
  }
  // Each float is written as its 4-byte pattern in little-endian order, copied through memcpy
  // rather than read through a cast.
  void floats(const float* v, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
      std::uint32_t u;
      std::memcpy(&u, &v[k], 4);
      u = to_le(u);
      bytes(&u, 4);
    }
  }
  // Length -1 marks an absent text, which stays distinct from an empty one written with length 0.
  void text(const std::optional<std::string>& t) {
    if (!t) {
      i32(-1);
      return;
    }
    i32(static_cast<std::int32_t>(t->size()));
    bytes(t->data(), t->size());
  }
  // f_ is cleared before fclose, so the destructor cannot close it a second time even when fclose
  // fails and fail throws. fclose flushes buffered data, so a late write error shows up here.
  void close() {
    std::FILE* f = f_;
    f_ = nullptr;
    if (std::fclose(f) != 0) fail(std::strerror(errno));
  }
  [[noreturn]] void fail(const std::string& why) {
    throw Fatal(" *** Error: cannot write model-form history file " + path_ + ": " + why);
  }

 private:
  std::string path_;
  std::FILE* f_ = nullptr;
};

}  // namespace

// Example: 96 x 48 with 12 samples and the Surface shape gives 55296 values.
std::uint64_t form_values(const ModelForm& form, FormShape shape) {
  return static_cast<std::uint64_t>(form.nlon) * static_cast<std::uint64_t>(form.nlat) *
         slices_of(shape, form.lev.size(), form.time.size());
}

void write_model_form(const std::string& path, const ModelForm& form) {
  auto bad = [&](const std::string& why) {
    throw Fatal(" *** Error: cannot write model-form history file " + path + ": " + why);
  };
  // Every check runs before Out opens the file, so a rejected form leaves an existing file
  // untouched.
  if (form.nlon < 1 || form.nlat < 1 || form.nlon > kMaxCount || form.nlat > kMaxCount) bad("empty grid");
  if (form.lev.size() > static_cast<std::size_t>(kMaxCount) || form.time.size() > static_cast<std::size_t>(kMaxCount) ||
      form.vars.size() > static_cast<std::size_t>(kMaxCount)) {
    bad("too many levels, samples or variables");
  }
  if (form.title && form.title->size() > kMaxTitle) bad("title too long");
  std::set<std::string> seen;
  for (const auto& v : form.vars) {
    if (!valid_name(v.name)) bad("invalid variable name \"" + shown_text(v.name) + "\"");
    if (!seen.insert(v.name).second) bad("variable " + v.name + " twice");
    if (v.units && v.units->size() > kMaxUnits) bad("units of " + v.name + " too long");
    if (v.shape == FormShape::Levels && form.lev.empty()) bad("variable " + v.name + " has levels, the history none");
    // The value count must match what the reader computes from the header, or the offsets of all
    // later variables would shift.
    if (v.data.size() != form_values(form, v.shape)) bad("variable " + v.name + " has the wrong number of values");
  }
  Out out(path);
  out.bytes(kMagic, 8);
  out.i32(kVersion);
  out.i32(form.nlon);
  out.i32(form.nlat);
  out.i32(static_cast<std::int32_t>(form.lev.size()));
  out.i32(static_cast<std::int32_t>(form.time.size()));
  out.i32(static_cast<std::int32_t>(form.vars.size()));
  // Order: mark, version, the five counts, title, levels, times, then each variable's name, units,
  // shape and values, then the end mark; the reader reads in the same order.
  out.text(form.title);
  out.floats(form.lev.data(), form.lev.size());
  out.floats(form.time.data(), form.time.size());
  for (const auto& v : form.vars) {
    out.text(v.name);
    out.text(v.units);
    out.i32(static_cast<std::int32_t>(v.shape));
    out.floats(v.data.data(), v.data.size());
  }
  out.bytes(kEndMark, 8);
  out.close();
}

ModelFormReader::ModelFormReader(const std::string& path) : path_(path) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  f_ = file_.get();
  if (!f_) fail(std::strerror(errno));
  // The file size bounds every length checked below, so a corrupt count fails before any large
  // allocation or seek.
  if (fseeko(f_, 0, SEEK_END) != 0) fail(std::strerror(errno));
  const off_t end = ftello(f_);
  if (end < 0 || fseeko(f_, 0, SEEK_SET) != 0) fail(std::strerror(errno));
  size_ = static_cast<std::uint64_t>(end);

  char magic[8];
  read_bytes(magic, 8, "header");
  if (std::memcmp(magic, kMagic, 8) != 0) fail("not a model-form history file (no VNTRHIST mark)");
  const std::int32_t version = read_i32("header");
  if (version != kVersion) fail("unsupported layout version " + std::to_string(version));
  nlon_ = read_i32("header");
  nlat_ = read_i32("header");
  const std::int32_t nlev = read_i32("header");
  const std::int32_t ntim = read_i32("header");
  const std::int32_t nvar = read_i32("header");
  // Every count is held to at most 2^24 before use, so the size arithmetic below cannot overflow.
  if (nlon_ < 1 || nlat_ < 1 || nlon_ > kMaxCount || nlat_ > kMaxCount) {
    fail("grid size " + std::to_string(nlon_) + " x " + std::to_string(nlat_) + " out of range");
  }
  if (nlev < 0 || nlev > kMaxCount) fail("level count " + std::to_string(nlev) + " out of range");
  if (ntim < 0 || ntim > kMaxCount) fail("sample count " + std::to_string(ntim) + " out of range");
  if (nvar < 0 || nvar > kMaxCount) fail("variable count " + std::to_string(nvar) + " out of range");
  title_ = read_text("title", true, kMaxTitle);

  // Level and time values: check the room before reserving memory.
  const std::uint64_t coord_bytes = 4ull * (static_cast<std::uint64_t>(nlev) + static_cast<std::uint64_t>(ntim));
  const off_t here = ftello(f_);
  // Example: 17 levels and 12 times need 116 bytes; a file with fewer bytes left fails here,
  // before any vector is resized.
  if (here < 0 || static_cast<std::uint64_t>(here) + coord_bytes > size_) fail("truncated in the level or time values");
  lev_.resize(static_cast<std::size_t>(nlev));
  time_.resize(static_cast<std::size_t>(ntim));
  read_bytes(lev_.data(), lev_.size() * 4, "level values");
  read_bytes(time_.data(), time_.size() * 4, "time values");
  // The values arrive little-endian; to_le swaps them in place on a big-endian host and leaves
  // them as they are on a little-endian one.
  for (auto* vec : {&lev_, &time_}) {
    for (float& x : *vec) {
      std::uint32_t u;
      std::memcpy(&u, &x, 4);
      u = to_le(u);
      std::memcpy(&x, &u, 4);
    }
  }

  std::uint64_t slice_bytes = 0;
  // The product is below 2^48, so mul cannot report overflow here and its result flag is ignored.
  mul(static_cast<std::uint64_t>(nlon_), static_cast<std::uint64_t>(nlat_), slice_bytes);
  slice_bytes *= 4;  // both below 2^24: no overflow
  std::set<std::string> seen;
  for (std::int32_t k = 0; k < nvar; ++k) {
    Var v;
    // Names are required: a length of -1 fails here instead of meaning absent, so the dereference
    // always has a value.
    v.name = *read_text("variable name", false, kMaxName);
    if (!valid_name(v.name)) fail("invalid variable name \"" + shown_text(v.name) + "\"");
    if (!seen.insert(v.name).second) fail("variable " + v.name + " twice");
    v.units = read_text("units", true, kMaxUnits);
    const std::int32_t shape = read_i32("variable header");
    // Only 0, 1 and 2 name a FormShape; slices_of would give 0 for anything else.
    if (shape < 0 || shape > 2) fail("variable " + v.name + ": unknown shape " + std::to_string(shape));
    v.shape = static_cast<FormShape>(shape);
    if (v.shape == FormShape::Levels && nlev == 0) fail("variable " + v.name + " has levels, the history none");
    v.slices = slices_of(v.shape, static_cast<std::uint64_t>(nlev), static_cast<std::uint64_t>(ntim));
    const off_t pos = ftello(f_);
    if (pos < 0) fail(std::strerror(errno));
    v.offset = static_cast<std::uint64_t>(pos);
    std::uint64_t bytes = 0;
    // The test is bytes > size_ - offset rather than offset + bytes > size_, so the sum cannot
    // overflow. offset is the current position, which lies within size_ after the earlier checks.
    if (!mul(v.slices, slice_bytes, bytes) || bytes > size_ - v.offset) fail("truncated in variable " + v.name);
    // The values are skipped and only their offset is kept; read_slice fetches them later.
    if (fseeko(f_, static_cast<off_t>(v.offset + bytes), SEEK_SET) != 0) fail(std::strerror(errno));
    vars_.push_back(std::move(v));
  }
  char mark[8];
  read_bytes(mark, 8, "end mark");
  if (std::memcmp(mark, kEndMark, 8) != 0) fail("end mark missing");
  const off_t last = ftello(f_);
  // Any byte past the end mark fails, so the file must be exactly the layout.
  if (last < 0 || static_cast<std::uint64_t>(last) != size_) fail("data after the end mark");
}

void ModelFormReader::fail(const std::string& why) const {
  throw Fatal(" *** Error: model-form history file " + path_ + ": " + why);
}

void ModelFormReader::read_bytes(void* p, std::size_t n, const char* what) {
  if (n && std::fread(p, 1, n, f_) != n) {
    // A stream error reports errno; a short read without one is end of file and names what was
    // being read.
    fail(std::ferror(f_) ? std::string(std::strerror(errno)) : std::string("truncated in the ") + what);
  }
}

std::int32_t ModelFormReader::read_i32(const char* what) {
  std::uint32_t u;
  read_bytes(&u, 4, what);
  return static_cast<std::int32_t>(to_le(u));
}

std::optional<std::string> ModelFormReader::read_text(const char* what, bool optional, std::size_t limit) {
  const std::int32_t n = read_i32(what);
  // -1 means absent only where optional; any other negative length, or one over the limit, fails
  // before the string is allocated.
  if (n == -1 && optional) return std::nullopt;
  if (n < 0 || static_cast<std::size_t>(n) > limit) fail(std::string("bad length of the ") + what);
  std::string s(static_cast<std::size_t>(n), '\0');
  read_bytes(s.data(), s.size(), what);
  return s;
}

// Example: in a Levels variable with 5 levels, 0-based sample t at level l is slice t*5 + l, since
// levels run faster than time.
void ModelFormReader::read_slice(std::size_t v, std::uint64_t s, float* out) {
  if (v >= vars_.size() || s >= vars_[v].slices) fail("slice out of range");
  const std::uint64_t n = static_cast<std::uint64_t>(nlon_) * static_cast<std::uint64_t>(nlat_);
  // Each call seeks, so slices can be read in any order; the offset and extent were checked
  // against the file size in the constructor.
  if (fseeko(f_, static_cast<off_t>(vars_[v].offset + s * n * 4), SEEK_SET) != 0) fail(std::strerror(errno));
  read_bytes(out, static_cast<std::size_t>(n) * 4, "values");
  if constexpr (std::endian::native != std::endian::little) {
    for (std::uint64_t k = 0; k < n; ++k) {
      std::uint32_t u;
      std::memcpy(&u, &out[k], 4);
      u = to_le(u);
      std::memcpy(&out[k], &u, 4);
    }
  }
}

// Example: a 96 x 48 Surface variable with 12 samples is read as 12 slices of 4608 values into one
// vector.
ModelForm read_model_form(const std::string& path) {
  ModelFormReader r(path);
  ModelForm f;
  f.nlon = r.nlon();
  f.nlat = r.nlat();
  f.lev = r.lev();
  f.time = r.time();
  f.title = r.title();
  const std::size_t n = static_cast<std::size_t>(f.nlon) * static_cast<std::size_t>(f.nlat);
  for (std::size_t v = 0; v < r.vars().size(); ++v) {
    const auto& rv = r.vars()[v];
    ModelFormVar mv{rv.name, rv.units, rv.shape, std::vector<float>(static_cast<std::size_t>(rv.slices) * n)};
    for (std::uint64_t s = 0; s < rv.slices; ++s) r.read_slice(v, s, mv.data.data() + s * n);
    f.vars.push_back(std::move(mv));
  }
  return f;
}

}  // namespace vantor
