// Fuzz target: the plot file data_gcm, block after block up to its end line.
#include <memory>

#include "fuzz_support.h"
#include "plot/panel_block.h"
#include "plot/plot_file_reader.h"
#include "text/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  static const std::string path = fuzz::scratch_file("data_gcm");
  fuzz::write_bytes(path, data, size);
  try {
    // One reader and block for every input: the line buffer is made once.
    static plot::PlotFileReader r;
    static std::unique_ptr<plot::PanelBlock> bp = std::make_unique<plot::PanelBlock>();
    plot::PanelBlock& b = *bp;
    r.open(path);
    for (int n = 0; n < 1000 && r.next(b); ++n) {
    }
  } catch (const Fatal&) {
  }
  return 0;
}
