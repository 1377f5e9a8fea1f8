// Fuzz target: an observed map (the drainage-basin map file). The first input
// byte chooses the form (character or number rows); the rest is the file.
#include <memory>
#include <string_view>

#include "fields/observed_map.h"
#include "fuzz_support.h"
#include "text/arrays.h"
#include "text/fatal.h"
#include "text/line_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  if (size < 1) return 0;
  static std::unique_ptr<Field> map = std::make_unique<Field>();
  const int iform = (data[0] & 1) ? kCharacterForm : 0;
  LineStream f;
  f.assign(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    readdata(f, {"BASN", "srf drainage basins", kStdLon, kStdLat, iform}, *map);
  } catch (const Fatal&) {
  }
  return 0;
}
