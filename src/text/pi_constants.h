// The angle constants every geometry of the program uses, as these decimal
// values (15 significant digits), not the full double precision of pi.
#pragma once

namespace vantor {

inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 6.28318530717958;
inline constexpr double kHalfPi = 1.570796326794895;

}  // namespace vantor
