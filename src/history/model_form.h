// The model's own history form: a versioned binary layout (see docs/history-form.md), read and written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor {

// Layout of one variable's values, slowest dimension first; longitudes run fastest.
enum class FormShape : std::int32_t {
  Fixed = 0,    // (lat, lon)
  Surface = 1,  // (time, lat, lon)
  Levels = 2,   // (time, lev, lat, lon)
};

struct ModelFormVar {
  std::string name;
  std::optional<std::string> units;  // the "units" text; none when unset
  FormShape shape = FormShape::Surface;
  std::vector<float> data;  // every value of the variable, in the order of its shape
};

// A whole history in the model's form, held in memory.
struct ModelForm {
  int nlon = 0;
  int nlat = 0;
  std::vector<float> lev;             // level values; empty: the history has no levels
  std::vector<float> time;            // time of each sample (days)
  std::optional<std::string> title;   // the history's title; none when unset
  std::vector<ModelFormVar> vars;
};

// Number of values a variable of `shape` holds in `form`.
std::uint64_t form_values(const ModelForm& form, FormShape shape);

// Writes `form` to `path` (replacing it). Throws Fatal naming the file when
// the form is not writable as such (sizes, names, value counts) or on an
// output error.
void write_model_form(const std::string& path, const ModelForm& form);

// Reads a model-form file piece by piece: the constructor reads and checks
// the whole layout (every header and length, the end mark and the file size)
// without keeping the values; read_slice then fetches one horizontal slice.
// Every malformed input throws Fatal with a message naming the file.
class ModelFormReader {
 public:
  struct Var {
    std::string name;
    std::optional<std::string> units;
    FormShape shape = FormShape::Surface;
    std::uint64_t offset = 0;  // byte position of the first value
    std::uint64_t slices = 0;  // horizontal slices held (samples times levels)
  };

  explicit ModelFormReader(const std::string& path);
  ModelFormReader(const ModelFormReader&) = delete;
  ModelFormReader& operator=(const ModelFormReader&) = delete;

  int nlon() const { return nlon_; }
  int nlat() const { return nlat_; }
  const std::vector<float>& lev() const { return lev_; }
  const std::vector<float>& time() const { return time_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::vector<Var>& vars() const { return vars_; }

  // Slice s (0-based, slowest dimensions first) of variable v: nlon * nlat values.
  void read_slice(std::size_t v, std::uint64_t s, float* out);

 private:
  [[noreturn]] void fail(const std::string& why) const;
  void read_bytes(void* p, std::size_t n, const char* what);
  std::int32_t read_i32(const char* what);
  std::optional<std::string> read_text(const char* what, bool optional, std::size_t limit);

  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::FILE* f_ = nullptr;  // file_, while open
  std::uint64_t size_ = 0;
  int nlon_ = 0, nlat_ = 0;
  std::vector<float> lev_, time_;
  std::optional<std::string> title_;
  std::vector<Var> vars_;
};

// Reads the whole file into memory.
ModelForm read_model_form(const std::string& path);

}  // namespace vantor
