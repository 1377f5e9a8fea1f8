// Fuzz target: the site file's text, configuring a fresh run catalogue.
#include <string>

#include "core/run_catalogue.h"
#include "core/site_config.h"
#include "fuzz_support.h"
#include "text/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor;
  RunCatalogue cat;
  try {
    configure_catalogue(cat, std::string(reinterpret_cast<const char*>(data), size), "/opt/vantor");
  } catch (const Fatal&) {
  }
  return 0;
}
