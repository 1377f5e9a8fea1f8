// How a program of the project ends: fatal errors become their message lines
// on standard output and exit status 1.
#pragma once

#include <functional>

namespace vantor {

// Runs `body` and returns its status; a Fatal (or any other exception) is
// written on standard output as its message lines and gives status 1.
int run_guarded(const std::function<int()>& body);

}  // namespace vantor
