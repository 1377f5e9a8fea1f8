// Fuzz target: the request file, block after block, as the program reads it from standard input.
#include <cstdio>

#include "driver/request_parser.h"
#include "core/run_catalogue.h"
#include "fuzz_support.h"
#include "text/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  // The parser only reads the catalogue: one is built for every input.
  static const RunCatalogue cat = [] {
    RunCatalogue c;
    init_catalogue(c, SiteConfig{});
    return c;
  }();
  std::FILE* in = size ? fmemopen(const_cast<std::uint8_t*>(data), size, "r") : std::tmpfile();
  if (!in) return 0;
  // The stream's buffer is made once too.
  static char buffer[BUFSIZ];
  std::setvbuf(in, buffer, _IOFBF, sizeof buffer);
  try {
    RequestParser parser(in, cat);
    RequestBlock b;
    for (int i = 1; i <= 1000 && parser.next(b, i); ++i) {
    }
  } catch (const Fatal&) {
  }
  std::fclose(in);
  return 0;
}
