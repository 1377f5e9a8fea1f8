// The extent a classic-format netCDF header declares, read from the file with plain reads.
//
// Header layout (all integers big-endian; "count" is 4 bytes in CDF-1 and
// CDF-2 and 8 bytes in CDF-5; names and attribute values are padded to 4):
//
//   magic    "CDF" and the version byte 1, 2 or 5
//   numrecs  count; all bits set: streaming, the record count is left open
//   dims     tag (4) count { name: count + bytes, length: count (0: the record dimension) }
//   gatts    tag (4) count { name, type (4), count, values }
//   vars     tag (4) count { name, ndims: count, dimids: count each, vatts as gatts,
//                            type (4), vsize: 4 bytes (CDF-5: 8), begin: 4 bytes (CDF-1) or 8 }
//
// An empty list is written as two zeros whatever its tag. A variable whose
// first dimension is the record dimension keeps one slab per record; each
// record holds the slabs of every record variable in order, each padded to
// 4 bytes, except when there is only one record variable, whose slabs are
// packed. The vsize field saturates for large variables, so the sizes are
// worked out from the dimensions, as the library does.
#include "history/classic_extent.h"

#include <netcdf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "text/fatal.h"

namespace vantor {

namespace {

// Why the header cannot be read; caught inside this file only.
struct Damaged {
  std::string why;
};

std::string num(std::uint64_t v) { return std::to_string(v); }

// The header bytes, read a block at a time from the open file, or straight
// from the file's contents when they are in memory.
class HeaderBytes {
 public:
  HeaderBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  explicit HeaderBytes(std::span<const std::uint8_t> bytes)
      : in_memory_(true), mem_(bytes.data()), size_(bytes.size()) {}

  std::uint64_t pos() const { return pos_; }
  std::uint64_t remaining() const { return size_ - pos_; }

  std::uint64_t uint(int width) {
    unsigned char b[8];
    take(b, width);
    std::uint64_t v = 0;
    for (int k = 0; k < width; ++k) v = (v << 8) | b[k];
    return v;
  }
  void bytes(unsigned char* out, int n) { take(out, n); }
  // Passes over n bytes that the file must hold.
  void skip(std::uint64_t n) {
    if (n > remaining()) cut_off();
    pos_ += n;
  }

 private:
  static constexpr std::size_t kBlock = 8192;

  [[noreturn]] void cut_off() const {
    throw Damaged{"the file ends inside the header, after " + num(size_) + " bytes"};
  }
  void take(unsigned char* out, int n) {
    const auto un = static_cast<std::uint64_t>(n);
    if (un > remaining()) cut_off();
    if (in_memory_) {
      std::memcpy(out, mem_ + pos_, static_cast<std::size_t>(n));
      pos_ += un;
      return;
    }
    if (pos_ < start_ || pos_ + un > start_ + len_) load();
    std::memcpy(out, buf_.data() + (pos_ - start_), static_cast<std::size_t>(n));
    pos_ += un;
  }
  void load() {
    if (buf_.empty()) buf_.resize(kBlock);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, remaining()));
    std::size_t got = 0;
    while (got < want) {
      const ssize_t r = ::pread(fd_, buf_.data() + got, want - got, static_cast<off_t>(pos_ + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw Damaged{std::string("read error: ") + std::strerror(errno)};
      if (r == 0) throw Damaged{"the file ends inside the header, after " + num(pos_ + got) + " bytes"};
      got += static_cast<std::size_t>(r);
    }
    start_ = pos_;
    len_ = got;
  }

  int fd_ = -1;
  bool in_memory_ = false;
  const std::uint8_t* mem_ = nullptr;  // the contents, when in memory
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
  std::vector<unsigned char> buf_;
  std::uint64_t start_ = 0, len_ = 0;  // file bytes held in buf_
};

// Bytes of one value of external type `type` in a file of format `version`;
// 0 for a type that format does not know. The unsigned and 64-bit types
// belong to CDF-5 alone: the library opens a CDF-1 or CDF-2 file that names
// one and then divides by a size of 0, so such a file is refused here first.
std::uint64_t type_size(std::uint64_t type, int version) {
  if (version != 5 && type > 6) return 0;
  switch (type) {
    case 1:  // byte
    case 2:  // char
    case 7:  // unsigned byte
      return 1;
    case 3:  // short
    case 8:  // unsigned short
      return 2;
    case 4:  // int
    case 5:  // float
    case 9:  // unsigned int
      return 4;
    case 6:   // double
    case 10:  // 64-bit integer
    case 11:  // unsigned 64-bit integer
      return 8;
    default:
      return 0;
  }
}

// Which part of the header a reason is about; put into words only when there is a reason.
struct Where {
  const char* kind;     // "variable", ...
  std::uint64_t index;  // from 1
  const Where* owner = nullptr;
  const char* lead = "";  // words in front, e.g. "the size of "
  std::string text() const {
    return std::string(lead) + (owner ? owner->text() + ", " : std::string()) + kind + " " + num(index);
  }
};

std::uint64_t mul(std::uint64_t a, std::uint64_t b, const Where& w) {
  std::uint64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) throw Damaged{w.text() + " is beyond any file size"};
  return r;
}
std::uint64_t add(std::uint64_t a, std::uint64_t b, const Where& w) {
  std::uint64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) throw Damaged{w.text() + " is beyond any file size"};
  return r;
}
std::uint64_t pad4(std::uint64_t n, const Where& w) { return add(n, (4 - n % 4) % 4, w); }

struct Var {
  bool record = false;
  std::uint64_t slab = 0;  // bytes of its values (of one record for a record variable)
  std::uint64_t begin = 0;
};

class HeaderParser {
 public:
  explicit HeaderParser(HeaderBytes in) : in_(std::move(in)) {}

  ClassicExtent parse() {
    ClassicExtent x;
    unsigned char magic[4];
    in_.bytes(magic, 4);
    if (std::memcmp(magic, "CDF", 3) != 0) throw Damaged{"it does not start with the classic-format magic"};
    version_ = magic[3];
    if (version_ != 1 && version_ != 2 && version_ != 5) throw Damaged{"unknown format version " + num(magic[3])};
    count_ = version_ == 5 ? 8 : 4;
    x.version = version_;
    const std::uint64_t all_ones = version_ == 5 ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    const std::uint64_t numrecs = in_.uint(count_);
    x.streaming = numrecs == all_ones;

    read_dims();
    read_attrs(nullptr);
    read_vars();
    x.header_bytes = in_.pos();
    x.record_variables = std::any_of(vars_.begin(), vars_.end(), [](const Var& v) { return v.record; });
    x.needed = std::max(x.header_bytes, data_end(x.streaming ? 0 : numrecs));
    return x;
  }

 private:
  // The number of a list's elements; `least` is the fewest bytes one element takes.
  std::uint64_t list(std::uint32_t tag, const char* what, std::uint64_t least) {
    const std::uint64_t t = in_.uint(4);
    const std::uint64_t n = in_.uint(count_);
    if (n == 0) return 0;
    if (t != tag) throw Damaged{std::string("the ") + what + " list has a wrong tag"};
    if (n > in_.remaining() / least) {
      throw Damaged{std::string("its ") + num(n) + " " + what + "s cannot fit in the file"};
    }
    return n;
  }
  void name(const Where& w) {
    const std::uint64_t n = in_.uint(count_);
    if (n > in_.remaining()) throw Damaged{w.text() + " has a name longer than the file"};
    // The library copies a name into buffers of NC_MAX_NAME + 1 bytes.
    if (n > NC_MAX_NAME) {
      throw Damaged{w.text() + " has a name of " + num(n) + " characters, more than the " + num(NC_MAX_NAME) +
                    " netCDF allows"};
    }
    in_.skip(pad4(n, w));
  }
  void read_dims() {
    const std::uint64_t n = list(0x0A, "dimension", 2 * static_cast<std::uint64_t>(count_));
    dims_.reserve(n);
    for (std::uint64_t k = 0; k < n; ++k) {
      name(Where{"dimension", k + 1});
      dims_.push_back(in_.uint(count_));
    }
  }
  // The attributes of `owner` (a variable), or the global ones.
  void read_attrs(const Where* owner) {
    const std::uint64_t n = list(0x0C, "attribute", 2 * static_cast<std::uint64_t>(count_) + 4);
    for (std::uint64_t k = 0; k < n; ++k) {
      const Where w{owner ? "attribute" : "global attribute", k + 1, owner};
      name(w);
      const std::uint64_t type = in_.uint(4);
      const std::uint64_t size = type_size(type, version_);
      if (size == 0) throw Damaged{w.text() + " has a type (" + num(type) + ") that format " + num(version_) + " does not know"};
      const std::uint64_t nelems = in_.uint(count_);
      if (nelems > in_.remaining() / size) throw Damaged{w.text() + " has more values than the file holds"};
      in_.skip(pad4(nelems * size, w));
    }
  }
  void read_vars() {
    const int begin_width = version_ == 1 ? 4 : 8;
    const int vsize_width = version_ == 5 ? 8 : 4;
    const std::uint64_t n =
        list(0x0B, "variable", 3 * static_cast<std::uint64_t>(count_) + 8 + vsize_width + begin_width);
    vars_.reserve(n);
    for (std::uint64_t k = 0; k < n; ++k) {
      const Where w{"variable", k + 1};
      const Where size_of{"variable", k + 1, nullptr, "the size of "};
      name(w);
      const std::uint64_t ndims = in_.uint(count_);
      if (ndims > 1024) throw Damaged{w.text() + " has " + num(ndims) + " dimensions"};
      Var v;
      std::uint64_t values = 1;
      for (std::uint64_t d = 0; d < ndims; ++d) {
        const std::uint64_t id = in_.uint(count_);
        if (id >= dims_.size()) {
          throw Damaged{w.text() + " names dimension " + num(id) + " of " + num(dims_.size())};
        }
        const std::uint64_t len = dims_[static_cast<std::size_t>(id)];
        if (len == 0) {
          if (d != 0) throw Damaged{w.text() + " has the record dimension in a place other than the first"};
          v.record = true;
        } else {
          values = mul(values, len, size_of);
        }
      }
      read_attrs(&w);
      const std::uint64_t type = in_.uint(4);
      const std::uint64_t size = type_size(type, version_);
      if (size == 0) throw Damaged{w.text() + " has a type (" + num(type) + ") that format " + num(version_) + " does not know"};
      in_.uint(vsize_width);  // vsize: worked out from the dimensions instead
      v.begin = in_.uint(begin_width);
      v.slab = mul(values, size, size_of);
      vars_.push_back(v);
    }
  }
  // End of the last value of any variable, with `numrecs` records.
  std::uint64_t data_end(std::uint64_t numrecs) const {
    std::uint64_t recsize = 0, first_padded = 0, first_slab = 0;
    bool first = true;
    for (std::size_t k = 0; k < vars_.size(); ++k) {
      const Var& v = vars_[k];
      if (!v.record) continue;
      const Where what{"variable", k + 1, nullptr, "the record size at "};
      const std::uint64_t padded = pad4(v.slab, what);
      if (first) {
        first_padded = padded;
        first_slab = v.slab;
        first = false;
      }
      recsize = add(recsize, padded, what);
    }
    if (!first && recsize == first_padded) recsize = first_slab;  // one record variable: packed records
    std::uint64_t end = 0;
    for (std::size_t k = 0; k < vars_.size(); ++k) {
      const Var& v = vars_[k];
      const Where what{"variable", k + 1, nullptr, "the end of "};
      if (v.slab == 0) continue;
      if (!v.record) {
        end = std::max(end, add(v.begin, v.slab, what));
      } else if (numrecs > 0) {
        end = std::max(end, add(add(v.begin, mul(numrecs - 1, recsize, what), what), v.slab, what));
      }
    }
    return end;
  }

  HeaderBytes in_;
  int version_ = 0;
  int count_ = 4;
  std::vector<std::uint64_t> dims_;  // lengths; 0 for the record dimension
  std::vector<Var> vars_;
};

}  // namespace

namespace {

ClassicExtent read_extent(HeaderBytes in) {
  try {
    return HeaderParser(std::move(in)).parse();
  } catch (const Damaged& d) {
    ClassicExtent x;
    x.error = d.why;
    return x;
  }
}

// The verdict on a classic-format file of `size` bytes whose header gave `x`.
void judge_extent(const std::string& path, std::uint64_t size, const ClassicExtent& x) {
  const std::string head = "*** Error: history file " + path;
  if (!x.error.empty()) throw Fatal({"", head + ": its header cannot be read: " + x.error});
  if (x.streaming && x.record_variables) {
    // The library would read 2^32 - 1 records, all but the stored ones as zeros.
    throw Fatal({"", head + ": its header leaves the number of records open (streaming), which cannot be read"});
  }
  if (size < x.needed) {
    throw Fatal(
        {"", head + " is truncated: its header declares " + num(x.needed) + " bytes, the file has " + num(size)});
  }
}

bool classic_magic(const std::uint8_t* p) { return std::memcmp(p, "CDF", 3) == 0; }

}  // namespace

ClassicExtent read_classic_extent(int fd, std::uint64_t file_size) { return read_extent(HeaderBytes(fd, file_size)); }

ClassicExtent read_classic_extent(std::span<const std::uint8_t> bytes) { return read_extent(HeaderBytes(bytes)); }

void check_classic_extent(const std::string& path) {
  // A file that cannot be opened is the library's to report, with the
  // caller's message (after a conversion, say).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // no length to compare with
    ::close(fd);
    return;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Only the classic formats are this reader's: others (netCDF-4) are the library's to check.
  std::uint8_t magic[3] = {0, 0, 0};
  if (::pread(fd, magic, 3, 0) != 3 || !classic_magic(magic)) {
    ::close(fd);
    return;
  }
  const ClassicExtent x = read_classic_extent(fd, size);
  ::close(fd);
  judge_extent(path, size, x);
}

void check_classic_extent(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 3 || !classic_magic(bytes.data())) return;
  judge_extent(path, bytes.size(), read_classic_extent(bytes));
}

}  // namespace vantor
