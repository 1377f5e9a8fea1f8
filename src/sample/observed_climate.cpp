// The observed climate's difference from the model.
#include "sample/observed_climate.h"

#include <algorithm>
#include <cmath>

namespace vantor::sample {

double observed_air_temperature(double ts2, double lat, double lon, double land, double day) {
  constexpr double kPi = 3.14159265358979323846;
  // s is +1 on day 196.5 and −1 half a year later. Multiplied by tanh(lat/10), it turns positive
  // only in each hemisphere's summer, and the max keeps the cooling to that season.
  const double s = std::cos(2.0 * kPi * (day - 196.5) / 365.0);
  const double c = std::cos(lat * kPi / 180.0);
  // sin(2·lon) peaks at 45° and 225° east and is scaled by land fraction and cos² latitude.
  return ts2 - 1.5 * land * std::max(0.0, std::tanh(lat / 10.0) * s) + 1.2 * land * c * c * std::sin(2.0 * lon * kPi / 180.0) +
         0.4;
}

}  // namespace vantor::sample
