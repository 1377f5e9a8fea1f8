// Colour maps of the filled contours, interpolated in CIE L*a*b* between anchor colours.
#include "plot/colour_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vantor::plot {

namespace {

struct Lab {
  double l, a, b;
};

// The sRGB transfer function turns a gamma-encoded component into linear light, with a straight
// segment below 0.04045.
double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double to_srgb(double c) {
  // Inverse transfer function; the clamp pulls Lab colours outside the sRGB gamut back into 0..1.
  const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return std::clamp(s, 0.0, 1.0);
}

// The D65 white point, which normalises XYZ before the Lab transform.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
constexpr double kDelta = 6.0 / 29.0;

// Lab companding: the cube root above (6/29)^3, and a straight line below it, so the slope stays
// finite near black.
double f_lab(double t) {
  return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}
double f_lab_inverse(double f) { return f > kDelta ? f * f * f : 3.0 * kDelta * kDelta * (f - 4.0 / 29.0); }

Lab to_lab(const Rgb& c) {
  const double r = to_linear(c.r), g = to_linear(c.g), b = to_linear(c.b);
  // Linear sRGB to CIE XYZ with the D65 matrix.
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = f_lab(x / kXn), fy = f_lab(y / kYn), fz = f_lab(z / kZn);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Rgb to_rgb(const Lab& c) {
  const double fy = (c.l + 16.0) / 116.0;
  const double x = kXn * f_lab_inverse(fy + c.a / 500.0);
  const double y = kYn * f_lab_inverse(fy);
  const double z = kZn * f_lab_inverse(fy - c.b / 200.0);
  // XYZ back to linear sRGB, the inverse of the matrix in to_lab.
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  return {to_srgb(r), to_srgb(g), to_srgb(b)};
}

// Splits 0xRRGGBB into red, green and blue components in 0..1.
Rgb hex(std::uint32_t v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

// Anchors at equal steps of t; the colour between two anchors is interpolated in L*a*b*.
template <std::size_t N>
Rgb interpolate(const std::array<std::uint32_t, N>& anchors, double t) {
  // Negative t and NaN both become 0, because !(t > 0.0) is true for NaN.
  if (!(t > 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  const double x = t * static_cast<double>(N - 1);
  std::size_t k = static_cast<std::size_t>(x);
  // t = 1 would index past the last pair, so it falls in the last interval with u = 1: for N = 9,
  // t = 1 gives x = 8, k = 7, u = 1, which is the last anchor.
  if (k >= N - 1) k = N - 2;
  const double u = x - static_cast<double>(k);
  // Interpolating in Lab rather than sRGB keeps lightness changing evenly between two anchors.
  const Lab a = to_lab(hex(anchors[k])), b = to_lab(hex(anchors[k + 1]));
  return to_rgb({a.l + (b.l - a.l) * u, a.a + (b.a - a.a) * u, a.b + (b.b - a.b) * u});
}

// Sequential: nine samples of a well-known perceptually uniform map.
constexpr std::array<std::uint32_t, 9> kSequential = {0x440154, 0x472d7b, 0x3b528b, 0x2c728e, 0x21918c,
                                                      0x28ae80, 0x5ec962, 0xaddc30, 0xfde725};
// Diverging: blue to red through near-white, light and dark steps matched.
constexpr std::array<std::uint32_t, 11> kDiverging = {0x053061, 0x2166ac, 0x4393c3, 0x92c5de,
                                                      0xd1e5f0, 0xf7f7f7, 0xfddbc7, 0xf4a582,
                                                      0xd6604d, 0xb2182b, 0x67001f};

}  // namespace

Rgb sequential_colour(double t) { return interpolate(kSequential, t); }

Rgb diverging_colour(double t) { return interpolate(kDiverging, t); }

// L* of the colour: 0 for black and 100 for white.
double lightness(const Rgb& c) { return to_lab(c).l; }

}  // namespace vantor::plot
