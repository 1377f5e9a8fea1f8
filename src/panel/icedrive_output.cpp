// Writing the monthly maps of the ice-sheet driving data to data_icedrive_ files.
#include "panel/icedrive_output.h"

#include <span>

#include "text/number_format.h"
#include "text/pi_constants.h"

namespace vantor {

namespace {

// Period names of periods 0..13.
constexpr std::string_view CMONO = "ALLJANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDECALL";
// Written in place of every point without a value and handed to printasc as its missing value, so
// those cells print empty instead of as a scaled number.
constexpr std::int32_t kNoValue = 999999999;

// One row of kScales; a prefix row matches every name starting with its key, any other row only
// the exact name.
struct ScaleRow {
  std::string_view key;
  bool prefix;  // key is the first three characters of the name
  double scale;
  std::string_view label;
};

// Scale and label by field name; the first matching row wins.
constexpr ScaleRow kScales[] = {
    {"TOPOG", false, 1, "TO"},        {"TOPOGUN", false, 1, "TO"},       {"PRECIP", false, 1000, "PR"},
    {"AVAP", false, 1000, "AV"},      {"PRC", true, 1000, "PR"},         {"RAINF", false, 1000, "RA"},
    {"SNOWF", false, 1000, "SN"},     {"FRSIT", false, 1, "FS"},         {"FRLD", false, 1, "FL"},
    {"T", false, 10, "TA"},           {"TS2_MIN", false, 10, "TMIN"},    {"TS2_MAX", false, 10, "TMAX"},
    {"T_CRUCD", false, 10, "TA"},     {"Q", false, 100000, "QA"},        {"RHUMID", false, 1000, "RH"},
    {"PS", false, 1, "PS"},           {"SURWIND", false, 100, "VA"},     {"TOTCLD", false, 1000, "CL"},
    {"RUNOFT", false, 1000, "RU"}};

// Sets the scale and label of key from the first matching row of kScales, so "PRCOBS" gets 1000
// and "PR" through the prefix row.
void choose_scale(const Name8& key, double& scale, Name8& label) {
  for (const auto& r : kScales) {
    if (r.prefix ? key.starts_with(r.key) : key == r.key) {
      scale = r.scale;
      label = r.label;
      return;
    }
  }
  // No row matched: values go out unscaled under the label "XXX".
  scale = 1;
  label = "XXX";
}

}  // namespace

IceDriveOutput::IceDriveOutput() { line_.reserve(256); }

void IceDriveOutput::start_file(int nlon, int nlat) {
  // Cell-centre longitudes in radians from 0: with nlon = 96, i = 1 gives 2π·0.5/96 ≈ 0.0327.
  for (int i = 1; i <= nlon; ++i) ALONO[static_cast<std::size_t>(i - 1)] = 2.0 * kPi * (i - 0.5) / nlon;
  // Cell-centre latitudes from the south: with nlat = 48, j = 1 gives -π/2 + π·0.5/48 ≈ -1.538.
  for (int j = 1; j <= nlat; ++j) ALATO[static_cast<std::size_t>(j - 1)] = -kPi / 2.0 + kPi * (j - 0.5) / nlat;
  choose_scale(CKEYO, SCALEO, FLABO);
  // The suffixes keep quantities that share a label apart: TOPOG and TOPOGUN both have "TO", so
  // TOPOGUN's file is data_icedrive_TO_UN; T and T_CRUCD both have "TA".
  std::string name = "data_icedrive_";
  name.append(FLABO.content());
  if (CKEYO == "TOPOGUN")
    name.append("_UN");
  else if (CKEYO == "T_CRUCD")
    name.append("_CRUCD");
  else if (CKEYO.starts_with("PRC"))
    name.append("_OBSA");
  CFILEO = name;
  // file_key_ records whose file is now open, so a later period of another quantity is refused
  // instead of landing in it.
  file76_.close();
  file76_.create(std::string(CFILEO.content()));
  file_key_ = CKEYO;
  line_.assign("scale =");
  append_fixed(line_, SCALEO, 12, 5);
  file76_.line(line_);
}

void IceDriveOutput::monthly(std::string_view n, const double* arr, const Units30& cunits, int nlon, int nlat, int p,
                             double flag) {
  const Name8 key(n);
  const bool runoft = key == "RUNOFT";
  // p indexes CMONO's fourteen three-letter names (0..13), and the grid must fit ARRO, ALONO and
  // ALATO.
  if (p < 0 || p > 13 || nlon < 1 || nlat < 1 || nlon > kStdLon || nlat > kStdLat) {
    line_.assign(" *** Warning: no driving-data map of ");
    line_.append(key.content());
    line_.append(" for period ");
    line_.append(fmt_free(p));
    line_.append(" on a grid of ");
    line_.append(fmt_free(nlon));
    line_.append(" x ");
    line_.append(fmt_free(nlat));
    line_.append(": only periods 0 to 13 on grids up to 96 x 48 are written");
    listing_line(line_);
    return;
  }
  // Periods 0 and 2..13 of a non-RUNOFT field only append to an open file of the same quantity.
  const bool start = p == 1 || runoft;
  if (!start && !(file76_.is_open() && file_key_ == key)) {
    line_.assign(" *** Warning: map of ");
    line_.append(key.content());
    line_.append(" for period ");
    line_.append(fmt_free(p));
    line_.append(" not written: no driving-data file of ");
    line_.append(key.content());
    line_.append(" is open");
    listing_line(line_);
    return;
  }
  CKEYO = key;
  if (start) start_file(nlon, nlat);
  // A blank line separates each map after the first from the one before it.
  if (p > 1) file76_.line("");

  const MissingTest missing(flag);
  for (int j = 0; j < nlat; ++j) {
    for (int i = 0; i < nlon; ++i) {
      const double v = arr[i + nlon * j];
      // A PRECIP value of 0.002 with scale 1000 is written as 2; a missing point becomes kNoValue,
      // not scaled.
      ARRO[static_cast<std::size_t>(i + nlon * j)] = missing(v) ? static_cast<double>(kNoValue) : SCALEO * v;
    }
  }
  CTITLEO.clear();
  line_.assign("ICE driving data.  field = ");
  line_.append(CKEYO.view());
  line_.append("  month = ");
  // Three characters per period: p = 1 gives "JAN", p = 0 and p = 13 give "ALL".
  line_.append(CMONO.substr(static_cast<std::size_t>(3 * p), 3));
  line_.append("  units = ");
  line_.append(cunits.view());
  CTITLEO = line_;
  const auto npts = static_cast<std::size_t>(nlon * nlat);
  const GriddedField field{std::span<const double>(ARRO.data(), npts),
                          std::span<const double>(ALONO.data(), static_cast<std::size_t>(nlon)),
                          std::span<const double>(ALATO.data(), static_cast<std::size_t>(nlat)), nlon, nlat};
  printout_.printasc(field, {.label = FLABO.view(), .title = CTITLEO.content(), .missing = kNoValue}, file76_);
  // A RUNOFT file holds one map; any other file ends after December.
  if (runoft || p == 12) file76_.close();
}

}  // namespace vantor
