// How a program of the project ends: fatal errors become their message lines
// on standard output and exit status 1.
#pragma once

#include <functional>

namespace vantor {

// Runs `body` and returns its status; a Fatal (or any other exception) is
// written on standard output as its message lines and gives status 1. After
// `body`, standard output is flushed and checked (flush_listing, text/text_file.h):
// output lost there is a fatal error too. A message that cannot be written on
// standard output goes to standard error as well.
int run_guarded(const std::function<int()>& body);

}  // namespace vantor
