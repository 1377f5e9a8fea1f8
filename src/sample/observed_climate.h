// The "observed" climate of the sample set: the model climate seen through an observing system.
#pragma once

namespace vantor::sample {

// Observed near-surface air temperature (K) where the control model has
// `ts2` (K) at latitude and longitude (degrees) with land fraction `land`,
// on day `day` of the year: continents a little cooler in summer, a wave-two
// pattern over land and a small overall offset.
double observed_air_temperature(double ts2, double lat, double lon, double land, double day);

}  // namespace vantor::sample
