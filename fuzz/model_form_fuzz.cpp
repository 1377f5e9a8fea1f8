// Fuzz target: a history file in the model's own form, checked by the piece
// reader, every variable's first and last slice fetched, then read whole.
#include <vector>

#include "fuzz_support.h"
#include "history/model_form.h"
#include "text/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  static const std::string path = fuzz::scratch_file("run1");
  fuzz::write_bytes(path, data, size);
  try {
    {
      ModelFormReader r(path);
      // Room for one slice only once a variable holds one: the checks keep
      // a slice within the file's size, not the grid of a file without values.
      std::vector<float> slice;
      for (std::size_t v = 0; v < r.vars().size(); ++v) {
        const std::uint64_t n = r.vars()[v].slices;
        if (n == 0) continue;
        slice.resize(static_cast<std::size_t>(r.nlon()) * static_cast<std::size_t>(r.nlat()));
        r.read_slice(v, 0, slice.data());
        r.read_slice(v, n - 1, slice.data());
      }
    }
    const ModelForm form = read_model_form(path);
    (void)form;
  } catch (const Fatal&) {
  }
  return 0;
}
