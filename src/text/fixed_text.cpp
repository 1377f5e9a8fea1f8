// Width rules of blank-padded texts: length, case, justification.
#include "text/fixed_text.h"

#include <cstring>

namespace vantor {

namespace {
constexpr std::size_t kScratch = 200;  // width of the justification scratch text
}

// Returns 1 for an empty or all-blank text, so content("   ") is a single blank.
int lenchr(std::string_view text) {
  for (std::size_t i = text.size(); i > 0; --i) {
    if (text[i - 1] != ' ') return static_cast<int>(i);
  }
  return 1;
}

std::string_view content(std::string_view text) {
  if (text.empty()) return text;
  return text.substr(0, static_cast<std::size_t>(lenchr(text)));
}

std::string_view trimmed(std::string_view text) {
  const std::size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// "AB" equals "AB  " but not "ABC", because the extra tail must be all blanks.
bool same_text(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (a.substr(0, n) != b.substr(0, n)) return false;
  return is_blank(a.substr(n)) && is_blank(b.substr(n));
}

void upper(std::span<char> text) {
  for (char& c : text) {
    // Only ASCII letters change; other bytes are left as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

void lower(std::span<char> text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

void assign_text(std::span<char> dst, std::string_view src) {
  const std::size_t n = std::min(dst.size(), src.size());
  // memmove allows `src` to overlap `dst`.
  if (n) std::memmove(dst.data(), src.data(), n);
  std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

// A width-6 "  ab  " becomes "ab    ". Past 200 characters from the first non-blank, the text
// comes back as blanks.
void lstrip(std::span<char> text) {
  std::string_view v(text.data(), text.size());
  const std::size_t i = v.find_first_not_of(' ');
  if (i == std::string_view::npos) return;
  // The content passes through a 200-character scratch text.
  char tmp[kScratch];
  assign_text(tmp, v.substr(i));
  assign_text(text, std::string_view(tmp, kScratch));
}

void center(std::span<char> text) {
  std::string_view v(text.data(), text.size());
  const std::size_t i = v.find_first_not_of(' ');
  if (i == std::string_view::npos) return;
  const std::size_t j = v.find_last_not_of(' ');
  // The content runs from the first to the last non-blank, with c <= L. Any odd blank goes to the
  // right: width 9 with c = 2 gives k = 3, so 3 blanks before and 4 after.
  const std::size_t c = j - i + 1;
  const std::size_t k = (text.size() - c) / 2;
  char tmp[kScratch];
  // The copy is needed because v views `text`, which is blanked on the next line.
  assign_text(tmp, v);
  std::fill(text.begin(), text.end(), ' ');
  // Scratch positions i..200 go to positions k+1..L.
  std::string_view rest = i < kScratch ? std::string_view(tmp + i, kScratch - i) : std::string_view();
  assign_text(text.subspan(k), rest);
}

}  // namespace vantor
