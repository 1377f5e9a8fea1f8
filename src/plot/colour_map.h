// Colour maps of the filled contours: a sequential and a diverging one, both even in lightness.
#pragma once

namespace vantor::plot {

// An sRGB colour, components 0..1.
struct Rgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

// Sequential map for t in 0..1: dark blue-violet through teal and green to
// yellow, with CIE lightness rising steadily, so it reads the same printed in
// grey.
Rgb sequential_colour(double t);

// Diverging map for t in 0..1: dark blue (t = 0) through a near-white
// centre (t = 0.5) to dark red (t = 1), equally light at equal distances
// from the centre. In grey it shows the size of a value; the contour lines
// show its sign (negative levels are dashed).
Rgb diverging_colour(double t);

// CIE lightness L* (0..100) of an sRGB colour.
double lightness(const Rgb& c);

}  // namespace vantor::plot
