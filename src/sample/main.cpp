// vantor-sample: writes the sample run set (histories, other sources, site file) into a directory.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "sample/sample_set.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace {

// Returns 2 so callers can pass it straight back as the exit status.
int usage() {
  std::fputs("usage: vantor-sample [--mask FILE] DIR\n"
             "Writes the sample run set into DIR: model histories, the other sources, a site file\n"
             "(DIR/vantor.site) and DIR/README.txt describing them.\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, mask;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // --mask takes the next argument. A trailing --mask with nothing after it falls through to the
    // dash branch and prints usage.
    if (a == "--mask" && i + 1 < argc) {
      mask = argv[++i];
    } else if (a == "-h" || a == "--help") {
      // Help prints the usage text but exits 0.
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (dir.empty()) {
      dir = a;
    } else {
      return usage();
    }
  }
  if (dir.empty()) return usage();
  try {
    const auto start = std::chrono::steady_clock::now();
    const auto files = vantor::sample::write_sample_set(dir, mask);
    double bytes = 0.0;
    for (const auto& f : files) {
      struct stat st;
      // Names are relative to dir. A file that cannot be stat'ed is left out of the byte total
      // rather than failing the run.
      if (::stat((dir + "/" + f).c_str(), &st) == 0) bytes += static_cast<double>(st.st_size);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The value is formatted with one decimal in a 12-wide field, then the leading padding is
    // stripped, so 3.25 shows as "3.2" or "3.3" depending on fmt_fixed.
    std::string seconds = vantor::fmt_fixed(secs, 12, 1);
    seconds.erase(0, seconds.find_first_not_of(' '));
    const std::string line = "vantor-sample: " + vantor::fmt_free(static_cast<long long>(files.size())) + " files, " +
                             vantor::fmt_free(vantor::round_half_away(bytes / 1.0e6)) + " MB, written into " + dir +
                             " in " + seconds + " s\n";
    std::fputs(line.c_str(), stdout);
    return 0;
  } catch (const vantor::Fatal& f) {
    // stdout is flushed first so earlier output stays ahead of the error text.
    std::fflush(stdout);
    std::fputs(f.joined().c_str(), stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, " *** Error: %s\n", e.what());
    return 1;
  }
}
