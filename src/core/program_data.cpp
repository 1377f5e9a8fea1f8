// Finding the data files that come with the programs.
#include "core/program_data.h"

#include <filesystem>
#include <system_error>

#include "core/site_config.h"

#ifndef VANTOR_DATA_FROM_BINDIR
#define VANTOR_DATA_FROM_BINDIR "../share/vantor"
#endif

namespace vantor {

const char* installed_data_from_program_dir() { return VANTOR_DATA_FROM_BINDIR; }

std::vector<std::string> program_data_candidates(const std::string& program_dir, const std::string& name,
                                                 const std::string& source_data_dir) {
  const std::string installed = installed_data_from_program_dir();
  std::vector<std::string> out;
  out.push_back(program_dir + "/data/" + name);
  // The program's directory is its real one (no links in it), so that
  // "bin/../share" can be shortened to "share" by the text alone.
  const std::string dir = !installed.empty() && installed[0] == '/' ? installed : program_dir + "/" + installed;
  out.push_back((std::filesystem::path(dir) / name).lexically_normal().string());
  if (!source_data_dir.empty()) out.push_back(source_data_dir + "/" + name);
  return out;
}

std::string find_program_data(const std::string& name, const std::string& source_data_dir) {
  for (const std::string& path : program_data_candidates(program_directory(), name, source_data_dir)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

}  // namespace vantor
