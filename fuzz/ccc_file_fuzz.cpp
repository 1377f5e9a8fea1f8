// Fuzz target: the records of a CCC monthly file, read or stepped over one after another.
#include <vector>

#include "fuzz_support.h"
#include "sources/ccc_file.h"
#include "text/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  static const std::string path = fuzz::scratch_file("r001_gt.mon");
  fuzz::write_bytes(path, data, size);
  static std::vector<double> values(static_cast<std::size_t>(kCccMaxNx) * kCccMaxNy);
  // One reader for every input, as the program keeps one for all its files
  // (its line buffer is made once).
  static CccFile f;
  try {
    // Opening reads the file through and may already refuse it.
    if (!f.open(path)) return 0;
    CccHeader head;
    // Records are read and stepped over in turn, as the reader does for the
    // months it wants and the ones it passes.
    for (int r = 0; r < 64; ++r) {
      if (r % 3 == 1) f.skip(head);
      else f.read(head, values.data());
    }
  } catch (const Fatal&) {
  }
  f.close();
  return 0;
}
