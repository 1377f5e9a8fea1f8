// Test helper: a CSV text cut into records and fields as RFC 4180 reads it.
#pragma once

#include <string>
#include <vector>

namespace vantor::plot::test {

std::vector<std::vector<std::string>> csv_records(const std::string& text);

}  // namespace vantor::plot::test
