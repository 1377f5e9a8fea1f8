// Turning a fatal error into its message on standard output and exit status 1.
#include "text/program_exit.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "text/fatal.h"
#include "text/text_file.h"

namespace vantor {

namespace {

int fail(const Fatal& f) {
  std::fflush(stdout);
  for (const auto& l : f.lines) listing_line(l);
  std::fflush(stdout);
  return 1;
}

}  // namespace

int run_guarded(const std::function<int()>& body) {
  try {
    const int status = body();
    std::fflush(stdout);
    return status;
  } catch (const Fatal& f) {
    return fail(f);
  } catch (const std::bad_alloc&) {
    return fail(Fatal(" *** Error: out of memory"));
  } catch (const std::exception& e) {
    return fail(Fatal(std::string(" *** Error: ") + e.what()));
  }
}

}  // namespace vantor
