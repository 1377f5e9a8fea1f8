// Blank-padded texts of fixed width and the width rules every subsystem shares.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vantor {

// Position (1-based) of the last non-blank byte; 1 when there is none or the
// width is 0. Only 0x20 counts as a blank.
int lenchr(std::string_view text);

// The content of a text: its bytes up to lenchr (at least one byte unless the
// text is empty).
std::string_view content(std::string_view text);
// The text without its leading and trailing blanks (empty when all blank).
std::string_view trimmed(std::string_view text);

// True when every byte is a blank (an empty text is blank).
bool is_blank(std::string_view text);

// Compare two texts with trailing blanks ignored.
bool same_text(std::string_view a, std::string_view b);

// In-place helpers on a text of any width; the width is the span's size.
void upper(std::span<char> text);
void lower(std::span<char> text);
void lstrip(std::span<char> text);
void center(std::span<char> text);

// Copy `src` into `dst`, cut or padded with blanks on the right.
void assign_text(std::span<char> dst, std::string_view src);

// A blank-padded text of width N. Assignment pads or cuts on the right;
// comparison ignores trailing blanks.
template <std::size_t N>
class FixedText {
 public:
  FixedText() { buf_.fill(' '); }
  FixedText(std::string_view s) { assign(s); }  // NOLINT: implicit on purpose
  FixedText(const char* s) { assign(s); }       // NOLINT: implicit on purpose
  FixedText(const std::string& s) { assign(s); }  // NOLINT: implicit on purpose
  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  FixedText& operator=(const char* s) {
    assign(s);
    return *this;
  }
  FixedText& operator=(const std::string& s) {
    assign(s);
    return *this;
  }
  template <std::size_t M>
  FixedText& operator=(const FixedText<M>& o) {
    assign(o.view());
    return *this;
  }
  void assign(std::string_view s) { assign_text(span(), s); }
  void clear() { buf_.fill(' '); }

  static constexpr std::size_t width() { return N; }
  std::string_view view() const { return {buf_.data(), N}; }
  std::string_view content() const { return vantor::content(view()); }
  std::string str() const { return std::string(content()); }
  int lenchr() const { return vantor::lenchr(view()); }
  bool blank() const { return is_blank(view()); }
  std::span<char> span() { return {buf_.data(), N}; }
  char* data() { return buf_.data(); }
  const char* data() const { return buf_.data(); }
  char& operator[](std::size_t i) { return buf_[i]; }  // 0-based
  char operator[](std::size_t i) const { return buf_[i]; }

  // Characters a..b (1-based, inclusive), as a view.
  std::string_view sub(std::size_t a, std::size_t b) const {
    if (b > N) b = N;
    if (a < 1 || a > b) return {};
    return {buf_.data() + a - 1, b - a + 1};
  }
  bool starts_with(std::string_view p) const { return view().substr(0, p.size()) == p; }

  friend bool operator==(const FixedText& a, std::string_view b) { return same_text(a.view(), b); }
  template <std::size_t M>
  friend bool operator==(const FixedText& a, const FixedText<M>& b) {
    return same_text(a.view(), b.view());
  }

 private:
  std::array<char, N> buf_;
};

using Name8 = FixedText<8>;
using Expr200 = FixedText<200>;
using Units30 = FixedText<30>;
using Title80 = FixedText<80>;
using Path240 = FixedText<240>;

}  // namespace vantor
