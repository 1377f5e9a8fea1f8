// Clearing and strided copying of real arrays.
#include "text/arrays.h"

#include <sys/mman.h>

namespace vantor {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* work_storage(std::size_t bytes) {
  if (bytes < kHugePage) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint; ignored where huge pages are off
  return p;
}

void release_work_storage(void* p) { std::free(p); }

void zero(double* a, int n) {
  for (int i = 0; i < n; ++i) a[i] = 0.0;
}

void scopy(int n, const double* x, int incx, double* y, int incy) {
  if (incx < 1) return;
  const int m = (n + incx - 1) / incx;
  for (int k = 0; k < m; ++k) y[k * incy] = x[k * incx];
}

}  // namespace vantor
