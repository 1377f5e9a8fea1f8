// A row of whole numbers in equal fixed-width columns, written in one pass.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

// Appends v[0..n-1], each as append_int(out, v[k], w) would write it
// (right-aligned in w columns, asterisks when too wide), with one growth of
// `out` for the whole row. w from 1 to 20.
void append_int_row(std::string& out, const std::int32_t* v, int n, int w);

}  // namespace vantor
