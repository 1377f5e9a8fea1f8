// The one exception that ends a run: it carries the exact message lines.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vantor {

// Thrown for every fatal condition. main writes the lines to standard output,
// flushes and exits with status 1. Nothing else catches it.
struct Fatal {
  std::vector<std::string> lines;
  explicit Fatal(std::string line) : lines{std::move(line)} {}
  Fatal(std::initializer_list<std::string> l) : lines(l) {}
  explicit Fatal(std::vector<std::string> l) : lines(std::move(l)) {}
  std::string joined() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
};

}  // namespace vantor
