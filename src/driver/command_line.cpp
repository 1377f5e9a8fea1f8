// The program's arguments: help, version, or none at all for a run.
#include "driver/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vantor {

namespace {

constexpr const char* kHelp =
    "\n"
    "Reads a request file on standard input and, when it exists, the site file\n"
    "vantor.site in the working directory (directories of the site, catalogue\n"
    "slots, switches). Writes into the working directory, replacing the files\n"
    "of an earlier run there:\n"
    "  data_gcm              the plot file (draw it with vantor-plot)\n"
    "  out_gcm               the summary listing\n"
    "  data_icedrive_*       ice-sheet driving data\n"
    "  <quantity>.gcm.<tag>  ASCII grid tables\n"
    "  fort.111              every field named PME, appended\n"
    "and the listing on standard output. A fatal error writes its message on\n"
    "standard output and ends with exit status 1.\n"
    "\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "The request file and the site file are described in vantor(1) and\n"
    "vantor.site(5), and in README.md of the vantor sources.\n";

}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv, const char* version, std::FILE* out,
                                       std::FILE* err, const char* revision) {
  if (argc <= 1) return std::nullopt;
  // Every argument is looked at first, so that an unknown one is refused even
  // after --help: nothing is written on `out` then.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a != "--help" && a != "-h" && a != "--version") {
      std::fprintf(err, "vantor: unknown argument '%s'\n%s\n", argv[i], kUsageLine);
      std::fflush(err);
      return 2;
    }
  }
  const std::string_view first = argv[1];
  errno = 0;
  bool written = true;
  if (first == "--version") {
    written = std::fprintf(out, "vantor %s\n", version) >= 0;
    if (revision != nullptr && revision[0] != '\0') {
      written = std::fprintf(out, "git revision %s\n", revision) >= 0 && written;
    }
  } else {
    written = std::fprintf(out, "%s\n%s", kUsageLine, kHelp) >= 0;
  }
  written = std::fflush(out) == 0 && written && std::ferror(out) == 0;
  if (written) return 0;
  // Standard output full, closed or gone: the answer was lost, which the
  // caller must learn from the status.
  const int lost = errno;
  std::fprintf(err, "vantor: cannot write the %s on standard output%s%s\n",
               first == "--version" ? "version" : "help", lost != 0 ? ": " : "", lost != 0 ? std::strerror(lost) : "");
  std::fflush(err);
  return 1;
}

void note_terminal_request(std::FILE* in, std::FILE* err) {
  if (::isatty(::fileno(in)) != 1) return;
  std::fputs("vantor: reading the request from standard input (end it with Ctrl-D; vantor --help for more)\n", err);
  std::fflush(err);
}

}  // namespace vantor
