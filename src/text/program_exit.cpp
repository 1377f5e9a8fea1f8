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

// Writes the message lines on `f`; false when that failed.
bool write_lines(std::FILE* f, const Fatal& e) {
  bool ok = true;
  for (const auto& l : e.lines) {
    if (std::fwrite(l.data(), 1, l.size(), f) != l.size() || std::fputc('\n', f) == EOF) ok = false;
  }
  return std::fflush(f) == 0 && ok && std::ferror(f) == 0;
}

int fail(const Fatal& f) {
  std::fflush(stdout);
  // When standard output is what failed, the message goes to standard error as well.
  if (!write_lines(stdout, f)) write_lines(stderr, f);
  return 1;
}

}  // namespace

int run_guarded(const std::function<int()>& body) {
  try {
    const int status = body();
    flush_listing();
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
