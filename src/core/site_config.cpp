// Reading the site file and applying it over the built-in catalogue.
#include "core/site_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>

#include "text/fatal.h"

namespace vantor {

namespace {

std::string trim(std::string_view s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// The line up to its comment: a '#' at the start or after a blank or tab
// starts one; a '#' inside a word (a path such as /data/run#2) does not.
std::string_view strip_comment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

[[noreturn]] void bad_line(std::size_t line_no, const std::string& what) {
  throw Fatal(" *** Error: " + std::string(kSiteFileName) + " line " + std::to_string(line_no) + ": " + what);
}

std::int32_t parse_switch(const std::string& v, std::size_t line_no, const std::string& key) {
  if (v == "on") return -1;
  if (v == "off") return 0;
  bad_line(line_no, "switch " + key + " must be on or off, not '" + v + "'");
}

std::string too_long(std::size_t n) {
  return std::to_string(n) + " characters long, more than the " + std::to_string(kPathWidth) + " a path can hold";
}

// A directory setting and the line of the site file that gave it (0: built in).
struct DirSetting {
  const char* key;
  std::string* value;
  std::size_t line = 0;
};

// Refuse a directory that makes `path` (what + ": key + tail") too long.
void check_built_path(const DirSetting& d, const std::string& what, const std::string& tail,
                      const std::string& path) {
  if (path.size() <= kPathWidth) return;
  if (d.line != 0) {
    bad_line(d.line, std::string(d.key) + " makes " + what + " (" + d.key + " + " + tail + ") " + too_long(path.size()));
  }
  // A default directory: in practice only the converter's, the directory of
  // the running program, can be this long.
  throw Fatal(" *** Error: " + what + " " + path + " is " + too_long(path.size()) + "; set " + d.key + " in " +
              kSiteFileName + " to a shorter directory");
}

}  // namespace

std::string program_directory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return ".";
  const std::string p = exe.string();
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

void configure_catalogue(RunCatalogue& cat, const std::string& site_text,
                         const std::string& default_converter_dir) {
  SiteConfig site;
  site.converter_dir = default_converter_dir;
  DirSetting dirs[] = {
      {"run_dir", &site.run_dir},
      {"converter_dir", &site.converter_dir},
      {"stormfilter_dir", &site.stormfilter_dir},
      {"data_dir", &site.data_dir},
      {"climatology_dir", &site.climatology_dir},
  };
  std::map<int, std::string> slots;
  std::optional<std::int32_t> lmonths, ljanjul, lseas3, lnetcdf;
  std::optional<std::string> runtag;

  LineStream lines;
  lines.assign(site_text);
  std::string_view raw;
  while (lines.next(raw)) {
    const std::size_t no = lines.line_number();
    const std::string line = trim(strip_comment(raw));
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) bad_line(no, "expected 'key = value'");
    const std::string key = trim(std::string_view(line).substr(0, eq));
    const std::string value = trim(std::string_view(line).substr(eq + 1));
    if (key.empty()) bad_line(no, "expected 'key = value'");
    DirSetting* dir = nullptr;
    for (auto& d : dirs) {
      if (key == d.key) dir = &d;
    }
    if (dir) {
      // Paths are joined as directory + "/" + tail: an empty directory would
      // put every path below the root.
      if (value.empty()) {
        bad_line(no, key + " is empty: an empty directory would put its files below / (write . for the working "
                           "directory)");
      }
      *dir->value = value;
      dir->line = no;
    } else if (key == "lmonths") lmonths = parse_switch(value, no, key);
    else if (key == "ljanjul") ljanjul = parse_switch(value, no, key);
    else if (key == "lseas3") lseas3 = parse_switch(value, no, key);
    else if (key == "netcdf_output") lnetcdf = parse_switch(value, no, key);
    else if (key == "runtag") {
      if (value.size() > 8) bad_line(no, "runtag has more than 8 characters");
      runtag = value;
    } else if (key.rfind("slot.", 0) == 0) {
      std::int32_t s = 0;
      const std::string num = key.substr(5);
      if (num.empty() || num.find(' ') != std::string::npos || !parse_int_field(num, s) ||
          !RunCatalogue::valid_slot(s)) {
        bad_line(no, "slot number must be 1 to 100 in '" + key + "'");
      }
      if (value.size() > kPathWidth) bad_line(no, "the path of slot " + std::to_string(s) + " is " + too_long(value.size()));
      slots[s] = value;
    } else {
      bad_line(no, "unknown key '" + key + "'");
    }
  }

  // Every path built from a directory must fit; a slot set in the file
  // replaces its built-in path, which is then never built.
  for (const int s : kBuiltInSlots) {
    if (slots.count(s)) continue;
    const std::string p = built_in_slot_path(site, s);
    check_built_path(dirs[0], "the path of slot " + std::to_string(s), p.substr(site.run_dir.size()), p);
  }
  check_built_path(dirs[1], "the converter path", std::string("/") + SiteConfig::kConverterName, site.converter());
  for (const auto& [d, what, tail] : {std::tuple{&dirs[2], "the storm-filter file", SiteConfig::kLongestStormFilterFile},
                                      std::tuple{&dirs[3], "the basin map file", SiteConfig::kBasinMapFile},
                                      std::tuple{&dirs[4], "the climatology file", SiteConfig::kLongestClimatologyFile}}) {
    check_built_path(*d, what, std::string("/") + tail, SiteConfig::join(*d->value, tail));
  }

  init_catalogue(cat, site, slots);
  if (lmonths) cat.LMONTHS = *lmonths;
  if (ljanjul) cat.LJANJUL = *ljanjul;
  if (lseas3) cat.LSEAS3 = *lseas3;
  if (runtag) cat.CRUNTAG = *runtag;
  cat.LNETCDF = lnetcdf.value_or(-1);
}

void load_site(RunCatalogue& cat) {
  std::string text;
  if (std::FILE* f = std::fopen(kSiteFileName, "rb")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) throw Fatal(" *** Error: cannot read " + std::string(kSiteFileName));
  } else if (errno != ENOENT) {
    throw Fatal(" *** Error: cannot open " + std::string(kSiteFileName) + ": " + std::strerror(errno));
  }
  configure_catalogue(cat, text, program_directory());
}

}  // namespace vantor
