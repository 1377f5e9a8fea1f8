// Test helper: runs a built program (vantor-plot, a browser) in a directory,
// its output and error streams into files, and finds the headless browser.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::plot::test {

// Runs `args` (args[0] a path) in `dir`; standard output goes to `out`, the
// error stream to `out` + ".err". The exit status, -1 when it did not exit.
int run_program(const std::filesystem::path& dir, std::vector<std::string> args, const std::string& out);

// The Chromium of the machine, empty when none is installed.
std::string chromium_path();

}  // namespace vantor::plot::test
