// Fixed-width columns of whole numbers, digits written straight into the row.
#include "text/int_row_format.h"

#include <cstddef>

namespace vantor {

// Cells are right-justified and overflow becomes w stars. With w = 4, -12 gives " -12", -123 gives
// "-123", and both -1234 and 12345 give "****".
void append_int_row(std::string& out, const std::int32_t* v, int n, int w) {
  if (n <= 0 || w <= 0) return;
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(n) * static_cast<std::size_t>(w), ' ');
  char* cell = out.data() + start;
  for (int k = 0; k < n; ++k, cell += w) {
    // Widening to 64 bits lets -INT32_MIN be negated without overflow.
    const std::int64_t x = v[k];
    std::uint64_t a = x < 0 ? static_cast<std::uint64_t>(-x) : static_cast<std::uint64_t>(x);
    char* p = cell + w;
    int used = 0;
    do {
      *--p = static_cast<char>('0' + a % 10);
      a /= 10;
      ++used;
    } while (a != 0 && used < w);
    // Stars are written when digits remain or when a minus sign has no room left.
    if (a != 0 || (x < 0 && used == w)) {
      for (int i = 0; i < w; ++i) cell[i] = '*';
      continue;
    }
    if (x < 0) *--p = '-';
  }
}

}  // namespace vantor
