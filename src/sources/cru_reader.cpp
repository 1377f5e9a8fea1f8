// Averaging the CRU climatology over months and onto the 96 x 48 grid.
#include "sources/cru_reader.h"

#include <algorithm>
#include <cmath>

#include "text/arrays.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

namespace {

struct Quantity {
  const char* name;
  const char* file;
  const char* units;
  double divisor;
};

constexpr std::array<Quantity, 3> kQuantities = {{
    {"TOBS", "Cru/ctmp8190.dat", "@S@o@N@C", 10.0},
    {"POBS", "Cru/cpre8190.dat", "mm/day", 10.0},
    {"COBS", "Cru/ccld8190.dat", "fraction", 100.0},
}};

// Flag of a fine cell without data while averaging.
constexpr double kNoData = -9999.0;

// v rounded to the nearest whole number (halves away from zero) is -9999.
inline bool rounds_to_nodata(double v) { return v > -9999.5 && v <= -9998.5; }

// The index of quantity `name` in kQuantities; its size for an unknown name.
std::size_t quantity_of(std::string_view name) {
  std::size_t q = 0;
  while (q < kQuantities.size() && !same_text(name, kQuantities[q].name)) ++q;
  return q;
}

}  // namespace

CruReader::CruReader(const SiteConfig& site, OverlayMap& map, CruLayout layout)
    : map_(map), layout_(layout), files_{CruMonthlyFile(layout), CruMonthlyFile(layout), CruMonthlyFile(layout)} {
  for (std::size_t q = 0; q < kQuantities.size(); ++q) {
    files_[q].set_path(SiteConfig::join(site.climatology_dir, kQuantities[q].file));
  }
}

std::string CruReader::file_name(std::string_view name) const {
  const std::size_t q = quantity_of(name);
  return q < files_.size() ? files_[q].path() : std::string();
}

void CruReader::forget_files() {
  for (CruMonthlyFile& f : files_) f.set_path(f.path());
}

FieldValue CruReader::getcru(std::string_view name, int iper, int lseas3) {
  const std::size_t q = quantity_of(name);
  if (q == kQuantities.size()) {
    throw Fatal((FreeLine() << "*** Error (getcru): unknown field name" << name).str());
  }
  if (iper < 0) throw Fatal("*** Error (getcru): period " + fmt_free(iper) + " is not 0 or a month");
  const Quantity& qty = kQuantities[q];
  FieldValue out;
  out.field.assign(kStdPoints, 0.0);
  double* field = out.field.data();
  out.units = Units30(qty.units);

  months_.set(iper, on(lseas3));
  CruMonthlyFile& file = files_[q];
  file.load(months_.mlast);

  // Sum the flagged months; a cell without data in any of them has no mean.
  const int cells = layout_.cells();
  if (ARRCRU.empty()) {  // the fine-grid work areas are made by the first climatology panel
    ARRCRU = WorkArray<double>(static_cast<std::size_t>(cells));
    nodata_ = WorkArray<unsigned char>(static_cast<std::size_t>(cells));
  }
  double* sum = ARRCRU.data();
  unsigned char* nodata = nodata_.data();
  zero(sum, cells);
  std::fill(nodata_.begin(), nodata_.end(), 0);
  for (int k = 1; k <= months_.mlast; ++k) {
    if (!months_.flagged(k)) continue;
    const std::int32_t* m = file.month(k);
    for (int c = 0; c < cells; ++c) {
      sum[c] += m[c];
      nodata[c] |= static_cast<unsigned char>(m[c] == kCruMissing);
    }
  }
  const double count = months_.count;
  for (int c = 0; c < cells; ++c) {
    const double mean = sum[c] / count;
    sum[c] = nodata[c] || rounds_to_nodata(mean) ? kNoData : mean / qty.divisor;
  }

  // Overlap-weighted mean of the cells with data under each coarse cell.
  map_.setmap(kStdLon, kStdLat, layout_.nlon, layout_.nlat, 0);
  map_.ltog2(sum, field, 0, {kStdLon, kStdLat, layout_.nlon, layout_.nlat}, kNoData);

  for (int i = 0; i < kStdPoints; ++i) {
    if (rounds_to_nodata(field[i])) field[i] = kCruResultMissing;
  }
  out.flag = kCruResultMissing;
  // A monthly climatology of one level: its periods are the indices of its twelve months.
  out.source.title = "1981 to 1990";
  out.source.set_calendar_months();
  out.source.calendar_periods = false;
  out.source.read_from(file.path());
  return out;
}

}  // namespace vantor
