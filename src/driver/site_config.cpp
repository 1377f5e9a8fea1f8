// Reading the site file and applying it over the built-in catalogue.
#include "driver/site_config.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "text/fatal.h"

namespace vantor {

namespace {

// Only spaces and tabs are trimmed; an all-blank line yields an empty string.
std::string trim(std::string_view s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

[[noreturn]] void bad_line(std::size_t line_no, const std::string& what) {
  throw Fatal(" *** Error: " + std::string(kSiteFileName) + " line " + std::to_string(line_no) + ": " + what);
}

std::int32_t parse_switch(const std::string& v, std::size_t line_no, const std::string& key) {
  // "on" becomes -1, whose lowest bit is set, so on() tests it as true; "off" becomes 0.
  if (v == "on") return -1;
  if (v == "off") return 0;
  bad_line(line_no, "switch " + key + " must be on or off, not '" + v + "'");
}

}  // namespace

std::string program_directory() {
  std::array<char, PATH_MAX> buf{};
  // readlink writes no terminating NUL, so the length it returns bounds the string; any failure
  // falls back to ".".
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string p(buf.data(), static_cast<std::size_t>(n));
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program in the root directory gives "/", not an empty string.
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

void configure_catalogue(RunCatalogue& cat, const std::string& site_text,
                         const std::string& default_converter_dir) {
  SiteConfig site;
  // Set before the lines are read, so a converter_dir line can override it.
  site.converter_dir = default_converter_dir;
  // Slots are gathered first, so a repeated slot keeps its last value, and they are applied after
  // the built-in slots.
  std::map<int, std::string> slots;
  std::optional<std::int32_t> lmonths, ljanjul, lseas3;
  std::optional<std::string> runtag;

  LineStream lines;
  lines.assign(site_text);
  std::string_view raw;
  while (lines.next(raw)) {
    const std::size_t no = lines.line_number();
    const std::string line = trim(raw);
    // A '#' counts as a comment only when it is the first character after trimming.
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    // The key ends at the first '=', so the value itself may contain '='.
    if (eq == std::string::npos) bad_line(no, "expected 'key = value'");
    const std::string key = trim(std::string_view(line).substr(0, eq));
    const std::string value = trim(std::string_view(line).substr(eq + 1));
    if (key.empty()) bad_line(no, "expected 'key = value'");
    if (key == "run_dir") site.run_dir = value;
    else if (key == "converter_dir") site.converter_dir = value;
    else if (key == "stormfilter_dir") site.stormfilter_dir = value;
    else if (key == "data_dir") site.data_dir = value;
    else if (key == "climatology_dir") site.climatology_dir = value;
    else if (key == "lmonths") lmonths = parse_switch(value, no, key);
    else if (key == "ljanjul") ljanjul = parse_switch(value, no, key);
    else if (key == "lseas3") lseas3 = parse_switch(value, no, key);
    else if (key == "runtag") {
      // Eight characters is the width CRUNTAG holds.
      if (value.size() > 8) bad_line(no, "runtag has more than 8 characters");
      runtag = value;
    } else if (key.rfind("slot.", 0) == 0) {
      std::int32_t s = 0;
      const std::string num = key.substr(5);
      // The number follows "slot.": "slot.7" gives 7, while "slot.0", "slot.101" and "slot. 7" are
      // refused.
      if (num.empty() || num.find(' ') != std::string::npos || !parse_int_field(num, s) ||
          !RunCatalogue::valid_slot(s)) {
        bad_line(no, "slot number must be 1 to 100 in '" + key + "'");
      }
      // 240 characters is the width a catalogue path holds.
      if (value.size() > 240) bad_line(no, "slot path has more than 240 characters");
      slots[s] = value;
    } else {
      bad_line(no, "unknown key '" + key + "'");
    }
  }

  // The built-in catalogue is laid down first; switches and the run tag replace built-in values
  // only when the file sets them.
  init_catalogue(cat, site);
  for (const auto& [s, p] : slots) cat.slot(s) = p;
  if (lmonths) cat.LMONTHS = *lmonths;
  if (ljanjul) cat.LJANJUL = *ljanjul;
  if (lseas3) cat.LSEAS3 = *lseas3;
  if (runtag) cat.CRUNTAG = *runtag;
  // Rebuilt because the file's slots changed the catalogue after init_catalogue built the table.
  build_ifilin(cat);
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
