// Filtering field names and expressions down to what the plotting program accepts.
#include "panel/panel_names.h"

#include <cstddef>

namespace vantor {

namespace {

// Accepts only the ASCII letters A-Z and a-z and the digits 0-9, so blanks, underscores and any
// byte outside these ranges are rejected.
bool letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool expression_char(char c) {
  if (letter_or_digit(c)) return true;
  switch (c) {
    case '(':
    case ')':
    case '*':
    case '/':
    case '%':
    case '+':
    case '-':
    case '=':
    case '.':
    case ',':
      return true;
    default:
      return false;
  }
}

template <std::size_t N, class Keep>
void filter_into(std::string_view in, FixedText<N>& out, Keep keep) {
  out.clear();
  std::size_t n = 0;
  for (char c : in) {
    if (!keep(c)) continue;
    // The limit is checked only after a character passes `keep`, so rejected characters never
    // count against N.
    if (n == N) break;
    out[n++] = c;
  }
}

}  // namespace

void plot_field_name(std::string_view name, Name8& out) { filter_into(name, out, letter_or_digit); }

void plot_expression(std::string_view expr, Expr200& out) { filter_into(expr, out, expression_char); }

}  // namespace vantor
