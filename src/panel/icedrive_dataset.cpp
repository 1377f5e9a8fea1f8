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

// One table of the data set: the field read, from the run or its companion, at
// which level, whether as an ensemble standard deviation, and for how many months.
struct Quantity {
  const char* table;
  const char* field;
  bool companion;
  int level;
  bool stdev;
  int months;
};

// In the order of the reads and of the tables.
constexpr Quantity kQuantities[] = {
    {"grid", "LMASK", false, 1, false, 1},     {"topog", "TOPOGUN", true, 1, false, 1},
    {"ts2", "TS2", false, 1, false, 12},       {"ts", "TS", false, 1, false, 12},
    {"precip", "PRECIP", false, 1, false, 12}, {"pme", "PME", false, 1, false, 12},
    {"sdtemp", "TS2", false, 1, true, 12},     {"sdprecip", "PRECIP", false, 1, true, 12},
    {"wsoi", "WETA3", false, 1, false, 12},    {"slp", "PSLEV", true, 1, false, 12},
    {"snowf", "SNOWF", false, 1, false, 12},   {"icef", "ICEF", false, 1, false, 12},
    {"iceh", "ICEH", false, 1, false, 12},     {"z500", "Z500", true, 1, false, 12},
    {"u251", "U", true, 8, false, 12},         {"v251", "V", true, 8, false, 12},
    {"u501", "U", true, 11, false, 12},        {"v501", "V", true, 11, false, 12},
    {"u866", "U", true, 15, false, 12},        {"v866", "V", true, 15, false, 12},
};

}  // namespace

IceDriveDataSet::IceDriveDataSet(const RunCatalogue& cat, FieldCatalogue& fields) : cat_(cat), fields_(fields) {}

double IceDriveDataSet::read(const FieldRead& r, std::vector<double>& to, int k, FieldValue& left) {
  const Units30 units = left.units.value_or(Units30(" "));
  const FieldValue got = fields_.read(r, {mask_, units, left.nlon, left.nlat, codes_});
  if (got.nlon != kStdLon || got.nlat != kStdLat) {
    throw Fatal(" *** Error: field " + r.name.str() + " of run " + std::to_string(r.run) + " is on a " +
                std::to_string(got.nlon) + " x " + std::to_string(got.nlat) +
                " grid; the ASCII data set needs 96 x 48");
  }
  std::copy(got.field.begin(), got.field.begin() + kStdPoints,
            to.begin() + static_cast<std::ptrdiff_t>(kStdPoints) * (k - 1));
  left.nlon = got.nlon;
  left.nlat = got.nlat;
  if (got.units) left.units = got.units;
  if (got.take_mask(mask_, codes_)) left.mask = got.mask;
  left.source.take(got.source);
  return got.flag;
}

FieldValue IceDriveDataSet::write(int r, const Carried& carried) {
  if (r == 0) throw Fatal(" *** Error: the ASCII data set needs a run number other than 0");
  // The monthly arrays are made by the first data set of a run (most runs never ask for one).
  if (maps_.empty()) {
    for (const Quantity& q : kQuantities) maps_.emplace_back(static_cast<std::size_t>(kStdPoints) * q.months);
  }
  FieldValue out;
  out.nlon = carried.nlon;
  out.nlat = carried.nlat;
  out.units = carried.units;
  mask_ = carried.mask;
  codes_ = carried.codes;
  const int c = r < 0 ? r + 10 : r - 10;
  flags_.assign(std::size(kQuantities), kMissing);
  auto read_quantity = [&](std::size_t n, int period, int k) {
    const Quantity& q = kQuantities[n];
    const Stat stat = q.stdev ? Stat::stdev : Stat::mean;
    flags_[n] = read({Name8(q.field), period, q.companion ? c : r, q.level, stat}, maps_[n], k, out);
  };

  // The land mask and the topography are read for period 1, once.
  read_quantity(0, 1, 1);
  read_quantity(1, 1, 1);

  std::string progress;
  for (int k = 1; k <= kMonths; ++k) {
    progress.assign("doing \"ascii\" for k=");
    append_int(progress, k, 2);
    listing_line(progress);
    std::fflush(stdout);
    for (std::size_t n = 2; n < std::size(kQuantities); ++n) read_quantity(n, k, k);
  }

  for (std::size_t n = 0; n < std::size(kQuantities); ++n) {
    writer_.asciiwrite(kQuantities[n].table, std::span<const double>(maps_[n]), r, kQuantities[n].months, cat_,
                       out.source.title, flags_[n]);
  }
  return out;
}

}  // namespace vantor
