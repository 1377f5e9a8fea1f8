// Drainage basins of the standard grid and their map file.
#include "sample/basin_map_file.h"

#include <cstdio>

#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor::sample {

namespace {

bool in(double v, double lo, double hi) { return v >= lo && v < hi; }

// Basin of a land point at longitude `lon` (0..360) and latitude `lat`.
int basin(double lon, double lat) {
  const double east = lon > 180.0 ? lon - 360.0 : lon;  // -180..180
  if (lat < -60.0) {                                    // Antarctica
    if (in(east, -60.0, 20.0)) return 7;
    if (in(east, 20.0, 150.0)) return 11;
    return 16;
  }
  // The Americas and Greenland (not Iceland).
  const bool greenland = lat >= 59.0 && in(lon, 285.0, 350.0) && !(lat < 67.0 && lon > 336.0);
  if ((in(lon, 190.0, 340.0) && !(lat < 35.0 && lon > 330.0) && !(lat >= 59.0 && lon > 336.0)) || greenland) {
    if (lat >= 12.0 || (lon < 280.0 && lat >= 7.0)) {  // North and Central America
      if (in(lon, 240.0, 249.0) && in(lat, 35.5, 43.5)) return 21;  // Great Basin
      if (lat >= 58.0 && in(lon, 218.0, 268.0)) return 1;           // Mackenzie, Arctic islands
      if (lat >= 68.0 && lon < 218.0) return 1;                     // Alaska's north slope
      if (lon < 244.0 || (lat >= 54.0 && lon < 218.0)) return 12;    // west of the Rockies, Alaska
      return 3;
    }
    if (in(lon, 289.0, 296.0) && in(lat, -28.0, -16.0)) return 20;  // Altiplano
    if (lon < 288.5) return 13;                                     // west of the Andes
    return 4;
  }
  // Australia, New Guinea, New Zealand.
  if (in(lon, 110.0, 180.0) && lat < -9.0) {
    if (in(lon, 129.0, 145.0) && in(lat, -32.0, -19.0)) return 19;  // Lake Eyre
    if (lon < 129.0) return 10;
    return 15;
  }
  if (in(lon, 130.0, 155.0) && in(lat, -9.0, 0.0)) return 15;
  // Arabia and the Middle East, before Africa.
  if (in(east, 34.0, 60.0) && in(lat, 12.0, 38.0)) {
    if (lat >= 30.0) return east < 38.0 ? 5 : 9;  // the Levant; Tigris and Euphrates
    return lat < 18.0 ? 9 : 18;                    // Yemen; the Arabian interior
  }
  // Africa.
  if (in(east, -20.0, 52.0) && lat < 36.0) {
    if (in(east, -10.0, 25.0) && in(lat, 15.0, 31.0)) return 17;   // Sahara
    if (in(east, 12.0, 21.0) && in(lat, 9.0, 15.0)) return 17;     // Lake Chad
    if (in(east, 17.0, 26.0) && in(lat, -26.0, -18.0)) return 17;  // Kalahari
    if (in(east, 27.0, 36.0) && in(lat, -3.0, 32.0)) return 6;     // Nile
    if (east >= 28.0 && lat < 0.0) return 8;                       // Zambezi, East Africa, Madagascar
    if (east >= 38.0) return 8;                                    // Horn of Africa
    return 6;
  }
  // Eurasia.
  if (lat >= 64.0 && (east >= 30.0 || east < -160.0)) return 2;  // Northern Dvina to Kolyma, Chukotka
  if (lat >= 52.0 && in(east, 55.0, 125.0)) return 2;              // Ob, Yenisei, Lena
  if (lat >= 45.0 && (east >= 120.0 || east < -160.0)) return 14;  // Amur, Okhotsk, Kamchatka
  if (in(east, 45.0, 80.0) && in(lat, 35.0, 55.0)) return 18;  // Caspian, Aral, Balkhash
  if (in(east, 80.0, 97.0) && in(lat, 32.0, 40.0)) return 18;  // Tibetan lakes, Tarim
  if (in(east, 95.0, 115.0) && in(lat, 38.0, 47.0)) return 18; // Gobi
  if (in(east, 60.0, 100.0) && in(lat, 0.0, 32.0)) return 9;   // Indus, Ganges, Irrawaddy
  if (in(east, 97.0, 180.0)) return 14;                        // China, South-East Asia, Japan
  return 5;                                                    // Europe and the Mediterranean
}

}  // namespace

std::vector<int> basin_codes(const SampleGrid& g) {
  std::vector<int> codes(static_cast<std::size_t>(g.points()), 0);
  for (int j = 0; j < g.nlat; ++j) {
    for (int i = 0; i < g.nlon; ++i) {
      const std::size_t p = g.index(i, j);
      if (g.code[p] != 0) codes[p] = basin(g.lon[static_cast<std::size_t>(i)], g.lat[static_cast<std::size_t>(j)]);
    }
  }
  return codes;
}

void write_basin_map(const std::string& path, const SampleGrid& g) {
  static constexpr char kChars[] = " 123456789ABCDEFGHIJKL";
  const std::vector<int> codes = basin_codes(g);
  std::string buf = "BASN    ";
  append_int(buf, g.nlon, 8);
  append_int(buf, g.nlat, 8);
  buf += "  drainage basins of the 96 x 48 grid\n";
  buf += "codes: 1-9 and A-L for basins 1 to 21, blank for no basin\n";
  buf += "rows from north to south; each row starts at longitude index 49 (180 degrees east)\n";
  buf += "        ";
  for (int i = 0; i < g.nlon; ++i) buf += static_cast<char>('0' + ((i + g.nlon / 2) % g.nlon + 1) % 10);
  buf += '\n';
  for (int j = g.nlat - 1; j >= 0; --j) {
    std::string label = "row";
    append_int(label, j + 1, 3);
    label += "  ";
    buf += label;
    const int half = g.nlon / 2;
    for (int k = 0; k < g.nlon; ++k) {
      const int i = k < g.nlon - half ? half + k : k - (g.nlon - half);
      buf += kChars[codes[g.index(i, j)]];
    }
    buf += '\n';
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw Fatal(" *** Error: cannot create " + path);
  std::fwrite(buf.data(), 1, buf.size(), out);
  if (std::fclose(out) != 0) throw Fatal(" *** Error: cannot write " + path);
}

}  // namespace vantor::sample
