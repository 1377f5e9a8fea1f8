// The start-up every fuzz target shares: standard output silenced, a private
// scratch directory made.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantor::fuzz::quiet_start();
  return 0;
}
