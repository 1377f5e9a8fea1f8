// Directories of the sample set: creating them and making paths absolute.
#pragma once

#include <string>

namespace vantor::sample {

// Create `path` and every missing parent directory. Fatal when that fails.
void make_directories(const std::string& path);

// `path` as an absolute path without "." or ".." components or a trailing slash.
std::string absolute_path(const std::string& path);

}  // namespace vantor::sample
