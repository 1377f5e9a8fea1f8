// Clearing and strided copying of real arrays.
#include "text/arrays.h"

namespace vantor {

void zero(double* a, int n) {
  for (int i = 0; i < n; ++i) a[i] = 0.0;
}

void scopy(int n, const double* x, int incx, double* y, int incy) {
  if (incx < 1) return;
  const int m = (n + incx - 1) / incx;
  for (int k = 0; k < m; ++k) y[k * incy] = x[k * incx];
}

}  // namespace vantor
