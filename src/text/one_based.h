// Arrays counted from 1, as requests and files count panel lines, names,
// levels, months and catalogue slots.
#pragma once

#include <cstddef>

namespace vantor {

// Element k (k = 1 the first) of an array or array-like container.
template <class A>
constexpr auto& nth(A& a, int k) {
  return a[static_cast<std::size_t>(k - 1)];
}

}  // namespace vantor
