// Reading the twenty quantities of the ASCII data set and writing their tables.
#include "panel/icedrive_dataset.h"

#include <cstdio>
#include <span>
#include <string>

#include "text/fatal.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor {

namespace {
constexpr int kMonths = 12;
}

IceDriveDataSet::IceDriveDataSet(RunCatalogue& cat, const GridRecord& grid, FieldCatalogue& fields)
    : cat_(cat),
      grid_(grid),
      fields_(fields) {}

void IceDriveDataSet::read(const char* name, int period, int run, int level, std::vector<double>& to, int k,
                           LandMask& imap, Units30& cunits, int& nlon, int& nlat, int& iflag) {
  fields_.readfiel(Name8(name), period, run, level, work_.data(), imap, cunits, nlon, nlat, iflag);
  if (nlon != kStdLon || nlat != kStdLat) {
    throw Fatal(" *** Error: field " + std::string(name) + " of run " + std::to_string(run) + " is on a " +
                std::to_string(nlon) + " x " + std::to_string(nlat) + " grid; the ASCII data set needs 96 x 48");
  }
  std::copy(work_.begin(), work_.begin() + kStdPoints, to.begin() + static_cast<std::ptrdiff_t>(kStdPoints) * (k - 1));
}

void IceDriveDataSet::write(int r, LandMask& imap, Units30& cunits, int& nlon, int& nlat, int& iflag) {
  if (r == 0) throw Fatal(" *** Error: the ASCII data set needs a run number other than 0");
  // The monthly arrays are made by the first data set of a run (most runs never ask for one).
  if (XMASK_F.empty()) {
    XMASK_F.resize(kStdPoints);
    TOPOGUN_F.resize(kStdPoints);
    for (auto* a : {&TS2_F, &TS_F, &PRECIP_F, &PME_F, &SDT_F, &SDP_F, &WETA3_F, &PSLEV_F, &SNOWF_F, &ICEF_F,
                    &ICEH_F, &Z500_F, &U8_F, &V8_F, &U11_F, &V11_F, &U15_F, &V15_F}) {
      a->resize(static_cast<std::size_t>(kStdPoints) * kMonths);
    }
  }
  const int c = r < 0 ? r + 10 : r - 10;

  read("LMASK", 1, r, 1, XMASK_F, 1, imap, cunits, nlon, nlat, iflag);
  read("TOPOGUN", 1, c, 1, TOPOGUN_F, 1, imap, cunits, nlon, nlat, iflag);

  std::string progress;
  for (int k = 1; k <= kMonths; ++k) {
    progress.assign("doing \"ascii\" for k=");
    append_int(progress, k, 2);
    listing_line(progress);
    std::fflush(stdout);

    read("TS2", k, r, 1, TS2_F, k, imap, cunits, nlon, nlat, iflag);
    read("TS", k, r, 1, TS_F, k, imap, cunits, nlon, nlat, iflag);
    read("PRECIP", k, r, 1, PRECIP_F, k, imap, cunits, nlon, nlat, iflag);
    read("PME", k, r, 1, PME_F, k, imap, cunits, nlon, nlat, iflag);
    const std::int32_t saved = cat_.LSTDEV;
    cat_.LSTDEV = 1;
    read("TS2", k, r, 1, SDT_F, k, imap, cunits, nlon, nlat, iflag);
    read("PRECIP", k, r, 1, SDP_F, k, imap, cunits, nlon, nlat, iflag);
    cat_.LSTDEV = saved;
    read("WETA3", k, r, 1, WETA3_F, k, imap, cunits, nlon, nlat, iflag);
    read("PSLEV", k, c, 1, PSLEV_F, k, imap, cunits, nlon, nlat, iflag);
    read("SNOWF", k, r, 1, SNOWF_F, k, imap, cunits, nlon, nlat, iflag);
    read("ICEF", k, r, 1, ICEF_F, k, imap, cunits, nlon, nlat, iflag);
    read("ICEH", k, r, 1, ICEH_F, k, imap, cunits, nlon, nlat, iflag);
    read("Z500", k, c, 1, Z500_F, k, imap, cunits, nlon, nlat, iflag);
    read("U", k, c, 8, U8_F, k, imap, cunits, nlon, nlat, iflag);
    read("V", k, c, 8, V8_F, k, imap, cunits, nlon, nlat, iflag);
    read("U", k, c, 11, U11_F, k, imap, cunits, nlon, nlat, iflag);
    read("V", k, c, 11, V11_F, k, imap, cunits, nlon, nlat, iflag);
    read("U", k, c, 15, U15_F, k, imap, cunits, nlon, nlat, iflag);
    read("V", k, c, 15, V15_F, k, imap, cunits, nlon, nlat, iflag);
  }

  struct Table {
    const char* name;
    const std::vector<double>& maps;
    int k;
  };
  const Table tables[] = {
      {"grid", XMASK_F, 1},     {"topog", TOPOGUN_F, 1}, {"ts2", TS2_F, 12},     {"ts", TS_F, 12},
      {"precip", PRECIP_F, 12}, {"pme", PME_F, 12},      {"sdtemp", SDT_F, 12},  {"sdprecip", SDP_F, 12},
      {"wsoi", WETA3_F, 12},    {"slp", PSLEV_F, 12},    {"snowf", SNOWF_F, 12}, {"icef", ICEF_F, 12},
      {"iceh", ICEH_F, 12},     {"z500", Z500_F, 12},    {"u251", U8_F, 12},     {"v251", V8_F, 12},
      {"u501", U11_F, 12},      {"v501", V11_F, 12},     {"u866", U15_F, 12},    {"v866", V15_F, 12}};
  for (const auto& t : tables) writer_.asciiwrite(t.name, std::span<const double>(t.maps), r, t.k, cat_, grid_);
}

}  // namespace vantor
