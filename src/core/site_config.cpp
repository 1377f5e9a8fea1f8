// Reading the site file and applying it over the built-in catalogue.
#include "core/site_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "text/fatal.h"
#include "text/shown_text.h"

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
  bad_line(line_no, "switch " + key + " must be on or off, not '" + shown_text(v) + "'");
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

// map.NAME = VAR (the name from `at` on): the program's field NAME, upper
// case, and the file variable VAR that holds it.
std::pair<std::string, std::string> name_mapping(const std::string& key, std::size_t at, const std::string& value,
                                                 std::size_t line_no) {
  std::string name = at < key.size() ? key.substr(at) : std::string();
  if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
    bad_line(line_no, "'" + shown_text(key) + "' names no field: write map.NAME = VARIABLE");
  }
  if (name.size() > 8) bad_line(line_no, "field name " + shown_text(name) + " in '" + shown_text(key) + "' has more than 8 characters");
  if (value.empty()) bad_line(line_no, shown_text(key) + " is empty: name the file's variable");
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {name, value};
}

// A whole year: an optional sign, then digits only.
bool parse_year(const std::string& text, int& year) {
  std::size_t k = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (k == text.size() || text.size() - k > 9) return false;
  for (std::size_t j = k; j < text.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
  }
  year = std::stoi(text);
  return true;
}

// slot.N.years = Y1-Y2, whole years with Y1 <= Y2.
std::pair<int, int> parse_years(const std::string& key, const std::string& value, std::size_t line_no) {
  const std::string bad =
      shown_text(key) + " must be two whole years Y1-Y2 with Y1 <= Y2, not '" + shown_text(value) + "'";
  const std::size_t dash = value.find('-', 1);
  if (dash == std::string::npos) bad_line(line_no, bad);
  int y1 = 0, y2 = 0;
  if (!parse_year(trim(std::string_view(value).substr(0, dash)), y1) ||
      !parse_year(trim(std::string_view(value).substr(dash + 1)), y2) || y1 > y2) {
    bad_line(line_no, bad);
  }
  return {y1, y2};
}

// The key a line sets, for telling a repeat: the name of a field mapping in
// upper case (map.ts2 is map.TS2) and a slot by its number (slot.03 is slot.3).
// A key that is not well formed stays as written; its line is refused anyway.
std::string canonical_key(const std::string& key) {
  std::string k = key;
  std::size_t map_at = std::string::npos;
  if (k.rfind("map.", 0) == 0) {
    map_at = 4;
  } else if (k.rfind("slot.", 0) == 0) {
    const std::size_t dot = k.find('.', 5);
    const std::string num = k.substr(5, dot == std::string::npos ? std::string::npos : dot - 5);
    std::int32_t s = 0;
    if (num.empty() || num.find(' ') != std::string::npos || !parse_int_field(num, s)) return key;
    k = "slot." + std::to_string(s) + (dot == std::string::npos ? std::string() : k.substr(dot));
    const std::size_t m = k.find(".map.", 5);
    if (m != std::string::npos && m == k.find('.', 5)) map_at = m + 5;
  }
  if (map_at != std::string::npos) {
    for (std::size_t i = map_at; i < k.size(); ++i) k[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[i])));
  }
  return k;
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
  std::array<RunOptions, kSlots> options;
  std::array<std::size_t, kSlots> path_line{}, files_line{};  // 0: not given
  NameMap names;
  std::optional<std::int32_t> lmonths, ljanjul, lseas3, lnetcdf;
  std::optional<std::string> runtag;
  std::map<std::string, std::size_t> given;  // every key so far (canonical_key) and its line

  LineStream lines;
  lines.assign(site_text);
  // A run is one path or the files of a pattern, never both.
  const auto both = [&lines](int s) {
    bad_line(lines.line_number(), "slot " + std::to_string(s) + " has both a path and files; give one");
  };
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
    // A key given twice is refused, whatever its value: a repeat is a typo
    // more often than an intent, and the later line would win unseen.
    const std::string same = canonical_key(key);
    if (const auto [at, fresh] = given.emplace(same, no); !fresh) {
      bad_line(no, shown_text(key) + " is given twice: on line " + std::to_string(at->second) + " and on line " + std::to_string(no));
    }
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
    } else if (key.rfind("map.", 0) == 0) {
      const auto [name, var] = name_mapping(key, 4, value, no);
      names[name] = var;
    } else if (key.rfind("slot.", 0) == 0) {
      std::int32_t s = 0;
      // slot.N = PATH, or slot.N.WHAT = VALUE for what else the site says of the run.
      const std::size_t dot = key.find('.', 5);
      const std::string num = key.substr(5, dot == std::string::npos ? std::string::npos : dot - 5);
      if (num.empty() || num.find(' ') != std::string::npos || !parse_int_field(num, s) ||
          !RunCatalogue::valid_slot(s)) {
        bad_line(no, "slot number must be 1 to 100 in '" + shown_text(key) + "'");
      }
      const auto i = static_cast<std::size_t>(s - 1);
      if (dot == std::string::npos) {
        if (value.size() > kPathWidth) bad_line(no, "the path of slot " + std::to_string(s) + " is " + too_long(value.size()));
        slots[s] = value;
        if (!value.empty() && files_line[i] != 0) both(s);
        path_line[i] = value.empty() ? 0 : no;
        continue;
      }
      const std::string what = key.substr(dot + 1);
      RunOptions& o = options[i];
      if (what.rfind("map.", 0) == 0) {
        const auto [name, var] = name_mapping(key, dot + 5, value, no);
        o.names[name] = var;
        continue;
      }
      if (what != "files" && what != "years" && what != "mask") bad_line(no, "unknown key '" + shown_text(key) + "'");
      if (value.empty()) bad_line(no, shown_text(key) + " is empty");
      if (what == "files") {
        if (path_line[i] != 0) both(s);
        o.files = value;
        files_line[i] = no;
      } else if (what == "mask") {
        o.mask = value;
      } else {
        o.years = parse_years(key, value, no);
      }
    } else {
      bad_line(no, "unknown key '" + shown_text(key) + "'");
    }
  }

  // A slot named by its files alone has no path, built in or otherwise.
  for (int s = 1; s <= kSlots; ++s) {
    if (files_line[static_cast<std::size_t>(s - 1)] != 0) slots[s].clear();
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
  cat.options = options;
  cat.names = names;
  build_ifilin(cat);  // a slot of files alone fills its group too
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
