// Checks on a written report: every link of an HTML text resolves to a file.
#include "report_links.h"

#include <fstream>
#include <sstream>

namespace vantor::plot::test {

namespace {

// Decodes only the five character references listed here, in one pass from left to right, and
// copies any other '&' text as it stands. The cursor moves past each decoded reference, so
// "&amp;lt;" becomes "&lt;", not "<".
std::string unescape(const std::string& s) {
  static const std::pair<const char*, char> refs[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    for (const auto& [ref, c] : refs) {
      const std::string r(ref);
      if (s.compare(i, r.size(), r) == 0) {
        out += c;
        i += r.size();
        done = true;
        break;
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// Turns a '%' and the two hex digits after it into that byte. A '%' within the last two characters
// is copied as it stands. std::stoi throws when the two characters start with no hex digit, as in
// "%zz".
std::string percent_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> links_of(const std::string& html) {
  std::vector<std::string> links;
  // Only values in double quotes that follow a blank are found. Every href value comes before
  // every src value in the result.
  for (const std::string attr : {" href=\"", " src=\""}) {
    for (std::size_t at = html.find(attr); at != std::string::npos; at = html.find(attr, at + 1)) {
      const std::size_t a = at + attr.size();
      const std::size_t b = html.find('"', a);
      if (b == std::string::npos) break;
      links.push_back(html.substr(a, b - a));
    }
  }
  return links;
}

std::vector<std::string> unresolved_links(const std::filesystem::path& dir, const std::string& html) {
  std::vector<std::string> bad;
  for (const std::string& link : links_of(html)) {
    std::string target = unescape(link);
    if (const std::size_t hash = target.find('#'); hash != std::string::npos) target.resize(hash);
    if (target.empty()) continue;  // a link within the page
    if (target.find(':') != std::string::npos || target[0] == '/') {
      bad.push_back(link);
      continue;
    }
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined reports the link instead of
    // throwing.
    if (!std::filesystem::is_regular_file(dir / percent_decode(target), ec)) bad.push_back(link);
  }
  return bad;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vantor::plot::test
