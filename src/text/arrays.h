// Field and mask arrays of the largest standard-grid size, and the array helpers.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace vantor {

// Largest grid any field of a panel lives on (NLON * NLAT).
inline constexpr int kMaxPoints = 16200;
// The standard grid every history field is delivered on.
inline constexpr int kStdLon = 96;
inline constexpr int kStdLat = 48;
inline constexpr int kStdPoints = kStdLon * kStdLat;

// Missing-value flag of a panel field.
inline constexpr double kMissing = -1.0e20;

using Field = std::array<double, kMaxPoints>;
using LandMask = std::array<std::int32_t, kMaxPoints>;

// a(1..n) = 0.0; nothing when n <= 0.
void zero(double* a, int n);

// Strided copy: m = (n + incx - 1) / incx values, y(1 + k*incy) = x(1 + k*incx).
void scopy(int n, const double* x, int incx, double* y, int incy);

}  // namespace vantor

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace vantor {

// Storage of a work array: large blocks are aligned to 2 MB and offered to the
// system for huge pages, so filling them costs a few page faults, not thousands.
void* work_storage(std::size_t bytes);
void release_work_storage(void* p);

// A work array of n values made once and left uninitialised: the system
// supplies its pages only as they are written, so arrays sized for the
// largest grid cost nothing on the smaller grids a run actually uses.
template <class T>
class WorkArray {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);

 public:
  WorkArray() = default;
  explicit WorkArray(std::size_t n) : p_(n ? static_cast<T*>(work_storage(n * sizeof(T))) : nullptr), n_(n) {}
  T* data() { return p_.get(); }
  const T* data() const { return p_.get(); }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T& operator[](std::size_t i) { return p_.get()[i]; }
  const T& operator[](std::size_t i) const { return p_.get()[i]; }
  T* begin() { return p_.get(); }
  T* end() { return p_.get() + n_; }
  const T* begin() const { return p_.get(); }
  const T* end() const { return p_.get() + n_; }

 private:
  struct Release {
    void operator()(T* p) const { release_work_storage(p); }
  };
  std::unique_ptr<T, Release> p_;
  std::size_t n_ = 0;
};

}  // namespace vantor
