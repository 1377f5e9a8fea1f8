// Field catalogue family: RUNOFB: total runoff and the drainage-basin runoff table.
#include "fields/basin_runoff.h"

#include <cmath>
#include <string_view>

#include "fields/latitude_bands.h"
#include "fields/observed_map.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// CBASIN: the label of each basin (characters 1..50 of its text) and the
// observed UNESCO runoff in mm/yr (characters 51..55; blank where there is none).
struct BasinText {
  std::string_view label;
  std::string_view unesco;
};

constexpr std::array<BasinText, kBasins> kCBASIN = {{
    {"   1. Arctic basin,   N.America", "     "},
    {"   2. Arctic basin,   Eurasia", " 357 "},
    {"   3. Atl.+Arc basin, N.America", " 282 "},
    {"   4. Atlantic basin, S.America", " 685 "},
    {"   5. Atlantic basin, Eurasia", " 312 "},
    {"   6. Atlantic basin, Africa", " 241 "},
    {"   7. Atlantic basin, Antarctica", "     "},
    {"   8. Indian basin,   Africa", " 144 "},
    {"   9. Indian basin,   Eurasia", " 481 "},
    {"A.10. Indian basin,   Australia", " 172 "},
    {"B.11. Indian basin,   Antarctica", " 149 "},
    {"C.12. Pacific basin,  N.America", " 465 "},
    {"D.13. Pacific basin,  S.America", "1076*"},
    {"E.14. Pacific basin,  Asia", " 626 "},
    {"F.15. Pacific basin,  Australia", "1050*"},
    {"G.16. Pacific basin,  Antarctica", " 193 "},
    {"H.17. Internal,       Africa", "  16 "},
    {"I.18. Internal,       Eurasia", "  53 "},
    {"J.19. Internal,       Australia", "   2*"},
    {"K.20. Internal,       S.America", "     "},
    {"L.21. Internal,       N.America", "     "},
}};

constexpr double kDaysPerYear = 365.0;
// Square of the earth radius of 6371220 m, in km^2.
constexpr double kRadius2Km = 40592444.2884;

}  // namespace

void BasinRunoff::register_into(FormulaTable& table) {
  table.add("RUNOFB", [this](Derivation& d) { runofb(d); });
}

std::string BasinRunoff::map_path(const RunCatalogue& cat) {
  return SiteConfig::join(cat.site.data_dir, "Datafiles/V2/data_basin_T31");
}

// Sums RUNOFF and DRAIN point by point into d.arr, then adds each basin's area-weighted share to
// RBASIN. The map and the areas come only at the first member, and the table only at the last; a
// single run is both first and last.
void BasinRunoff::runofb(Derivation& d) {
  const double* runoff = d.op(ZA);
  const double* drain = d.op(ZB);
  // The reads fill the ZA and ZB arrays that `runoff` and `drain` already point at.
  d.read("RUNOFF", d.op(ZA));
  d.read("DRAIN", d.op(ZB));
  const int nlon = d.nlon, nlat = d.nlat;
  for (int k = 0; k < d.npts(); ++k) d.arr[k] = runoff[k] + drain[k];

  // Areas are added only at the first member, so ABASIN is not counted again for each later
  // member.
  const bool first = d.r == d.first;
  if (first) {
    read_map(d);
    ABASIN.fill(0.0);
    RBASIN.fill(0.0);
  }

  // Cell areas on the unit sphere, from the band centres.
  const double dl = kTwoPi / nlon;
  const double dp = kPi / nlat;
  for (int j = 1; j <= nlat; ++j) {
    // Centre latitude of row j. With nlat = 48 and j = 1, this is -pi/2 + pi/96.
    const double phic = ((j - 0.5) * kPi) / nlat + (-kHalfPi);
    // The cell area is approximated as cos(centre) times dlon times dlat, not as the difference of
    // sines of the band edges.
    const double a = (std::cos(phic) * dl) * dp;
    for (int i = 1; i <= nlon; ++i) {
      const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j - 1) * nlon + (i - 1);
      // Basin codes are rounded. Any code outside 1..kBasins marks a point outside every basin,
      // and that point is skipped.
      const long long code = round_half_away((*BASIN)[static_cast<std::size_t>(k)]);
      if (code < 1 || code > kBasins) continue;
      const std::size_t b = static_cast<std::size_t>(code - 1);
      if (first) ABASIN[b] = ABASIN[b] + a;
      // The runoff times the cell area times 365 is added for every member. It is divided by the
      // member count and the area in write_table.
      RBASIN[b] = ((d.arr[k] * a) * kDaysPerYear) + RBASIN[b];
    }
  }

  // The table is written once, after the last member has added its runoff.
  if (d.r == d.last) write_table(d);
}

void BasinRunoff::read_map(Derivation& d) {
  const std::string path = map_path(d.cat);
  if (!map_file_.open(path)) {
    throw Fatal(" *** Fatal Error. Cannot open srf drainage basins data file " + path);
  }
  readdata(map_file_, {"BASN", "srf drainage basins", d.nlon, d.nlat, kCharacterForm}, *BASIN);
}

void BasinRunoff::write_table(Derivation& d) {
  // Basin 1 is also counted in basin 3; it keeps its own sums as well.
  ABASIN[2] = ABASIN[0] + ABASIN[2];
  // This line runs once, before the conversion loop, so both sums of basin 3 include basin 1.
  RBASIN[2] = RBASIN[0] + RBASIN[2];
  const double n = d.nmembers;
  for (int k = 0; k < kBasins; ++k) {
    // Dividing by the member count gives the member mean. For example, a sum of 0.02 over 2
    // members with an area of 0.0001 gives 100.
    const double x = RBASIN[static_cast<std::size_t>(k)] / n;
    double& area = ABASIN[static_cast<std::size_t>(k)];
    // A basin with no area keeps its mean sum rather than dividing by zero.
    RBASIN[static_cast<std::size_t>(k)] = area > 0.0 ? x / area : x;
    // Multiplying by the radius squared turns the unit-sphere area into square kilometres.
    area = area * kRadius2Km;
  }

  TextFile& out = d.summary;
  out.line("");
  out.line("Annual mean runoff+drainage (mm/yr):");
  out.line(std::string(32, ' ') + " " + " Area,sq km" + "   " + "   Model" + "   " + "  UNESCO");
  for (int k = 0; k < kBasins; ++k) {
    const BasinText& t = kCBASIN[static_cast<std::size_t>(k)];
    std::string line(t.label);
    // The label is padded or cut to 32 columns so that the colon and the numbers line up under the
    // header.
    line.resize(32, ' ');
    line += ':';
    append_int(line, round_half_away(ABASIN[static_cast<std::size_t>(k)]), 11);
    line += "   ";
    append_fixed(line, RBASIN[static_cast<std::size_t>(k)], 8, 1);
    line += "       ";
    line += t.unesco;
    out.line(line);
  }
}

}  // namespace vantor
