// A field printed as a map-shaped table of whole numbers, west of 180 first.
#include "stats/map_printout.h"

#include "text/fatal.h"
#include "text/fixed_text.h"
#include "text/number_format.h"
#include "text/pi_constants.h"
#include "text/whole_number.h"

namespace vantor {

namespace {

// Radians to degrees.
double degrees(double rad) { return rad * 180.0 / kPi; }

}  // namespace

MapPrintout::MapPrintout() = default;

// Validates the grid, then fills ALONO, ALATO and CARR, and only then writes the heading, the
// longitude line and the rows. A throw therefore leaves nothing written to `out`, though the
// members may already hold part of this call.
void MapPrintout::printasc(const GriddedField& f, const MapHeading& heading, TextFile& out) {
  const std::span<const double> arr = f.values;
  const std::span<const double> alon = f.lon;
  const std::span<const double> alat = f.lat;
  const std::int32_t nlon = f.nlon;
  const std::int32_t nlat = f.nlat;
  const std::int32_t mode = heading.mode;
  const std::int32_t missing = heading.missing;
  if (mode != 2) throw Fatal(" *** Error in printasc: unknown mode " + fmt_free(mode) + " (only 2 exists)");
  if (nlon < 0 || nlon > kMaxLon || nlat < 0 || nlat > kMaxLat) {
    throw Fatal(" *** Error in printasc: a grid of " + fmt_free(nlon) + " x " + fmt_free(nlat) +
                " points exceeds 360 x 180");
  }
  const std::size_t nx = static_cast<std::size_t>(nlon);
  const std::size_t ny = static_cast<std::size_t>(nlat);
  // These checks come before any indexing, so the loops below never read past a span whatever nlon
  // and nlat claim.
  if (arr.size() < nx * ny || alon.size() < nx || alat.size() < ny) {
    throw Fatal(" *** Error in printasc: the field or its coordinates are shorter than the grid of " +
                fmt_free(nlon) + " x " + fmt_free(nlat));
  }

  // Print order: columns h+1..nlon, then 1..h. An odd nlon puts its middle
  // column first, so every longitude still stands over its own cells.
  const std::size_t h = nx / 2;
  // For example, nlon = 5 gives h = 2 and east = 3. ALONO then holds alon[2], alon[3], alon[4],
  // alon[0], alon[1], in the same order as the row loops print cells.
  const std::size_t east = nx - h;  // columns h+1..nlon
  for (std::size_t k = 0; k < east; ++k) ALONO[k] = degrees(alon[k + h]);
  for (std::size_t k = 0; k < h; ++k) ALONO[k + east] = degrees(alon[k]);
  for (std::size_t k = 0; k < nx; ++k) {
    // A longitude of 270 degrees is shown as -90, so the eastern part of the wrap reads as western
    // longitudes.
    if (ALONO[k] > 180.0) ALONO[k] -= 360.0;
  }
  for (std::size_t j = 0; j < ny; ++j) ALATO[j] = degrees(alat[j]);

  // The cell table is made by the first map printed.
  if (CARR.empty()) CARR.resize(static_cast<std::size_t>(kMaxLon) * kMaxLat);
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t k = 0; k < nx; ++k) {
      std::array<char, 5>& cell = CARR[k + static_cast<std::size_t>(kMaxLon) * j];
      long long n = 0;
      std::string text;
      if (!nearest_whole(arr[k + nx * j], n)) {
        text = " ****";
      } else if (n == missing) {
        text = "     ";
      } else if (n < -9999 || n > 99999) {
        text = " ****";
      } else {
        append_int(text, n, 5);
      }
      assign_text(cell, text);
    }
  }

  std::string line;
  line.reserve(8 + 5 * nx);
  line += FixedText<8>(heading.label).view();
  append_int(line, nlon, 8);
  append_int(line, nlat, 8);
  line += "        ";
  line += heading.title;
  out.line(line);

  out.line("");
  // The eight blanks match the row prefix, %5.1f plus three blanks, so each longitude stands over
  // its column of cells.
  line.assign(8, ' ');
  for (std::size_t k = 0; k < nx; ++k) append_whole(line, ALONO[k], 5);
  out.line(line);
  out.line("");

  // With an unsigned counter this runs j = ny-1 down to 0, so the last latitude is printed first;
  // ny = 0 prints no rows.
  for (std::size_t j = ny; j-- > 0;) {
    line.clear();
    append_fixed(line, ALATO[j], 5, 1);
    line += "   ";
    // Uses the same kMaxLon stride as the fill loop above.
    const std::size_t row = static_cast<std::size_t>(kMaxLon) * j;
    for (std::size_t k = h; k < nx; ++k) line.append(CARR[row + k].data(), 5);
    for (std::size_t k = 0; k < h; ++k) line.append(CARR[row + k].data(), 5);
    out.line(line);
  }
}

}  // namespace vantor
