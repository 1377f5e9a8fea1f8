// readfiel: member loop, ensemble mean and standard deviation, and dispatch.
#include "fields/field_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

FieldCatalogue::FieldCatalogue(const RunCatalogue& cat, FieldFetch& fetch, TextFile& summary)
    : cat_(cat),
      fetch_(fetch),
      summary_(summary),
      ARR(std::make_unique<Field>()),
      ARRZ(new std::array<Field, kOperands>),  // left uninitialised: every formula writes before it reads
      ARRSD(new std::array<Field, kMaxMembers>),
      WORK(std::make_unique<Field>()),
      MASK(std::make_unique<LandMask>()) {
  // Exact names in the order the catalogue lists their families.
  radiation_.register_into(table_);
  surface_.register_into(table_);
  basin_.register_into(table_);
  transports_.register_into(table_);
}

void FieldCatalogue::member_range(const Name8& cname, int iper, int irun, int& first,
                                  int& last) const {
  if (irun == 0 || irun > kSlots || irun < -kSlots) {
    throw Fatal("*** Error (readfiel): field " + cname.str() + " asked for run " + fmt_free(irun) +
                ", which names no slot of the run catalogue (slots 1 to " + fmt_free(kSlots) + ")");
  }
  if (irun > 0) {
    first = last = irun;
  } else {
    // The group of ten that holds slot -irun, up to that slot.
    last = -irun;
    first = ((-irun - 1) / 10) * 10 + 1;
  }
  if (on(cat_.LJANJUL)) {
    // January and July of a two-member ensemble come from one member each.
    if ((irun == -2 || irun == -12) && (iper == 1 || iper == 7)) {
      first = last = (irun == -2 ? 0 : 10) + (iper == 1 ? 1 : 2);
    }
  }
}

namespace {

// Formulas whose input is the history variable of their own name (ICEH keeps
// the thickness where the ice cover is 0.1 or more; AVAP falls back on QFLR):
// that variable is not their result, so they always run.
bool reads_own_name(const Name8& name) { return name == "ICEH" || name == "AVAP"; }

}  // namespace

void FieldCatalogue::derive(Derivation& d) {
  if (const Formula* f = table_.find(d.name)) {
    // A run read by its coordinates whose file holds the field itself (PRECIP
    // as "pr") gives it as it is, before the formula would build it.
    if (!reads_own_name(d.name) && d.fetch.holds(d.name, d.r)) {
      d.read(d.name.content(), d.arr);
      return;
    }
    (*f)(d);
    return;
  }
  rules_.derive(d);
}

FieldValue FieldCatalogue::read(const FieldRead& req, const Carried& carried) {
  const Name8& cname = req.name;
  const int iper = req.period;
  const int irun = req.run;
  const int level = req.level;
  // What the members' reads leave, starting from what the caller carries.
  // Reads and formulas use the codes of the standard grid, every field's grid after a fetch.
  LandMask& imap = *MASK;
  if (!carried.codes || carried.codes != mask_codes_) {
    std::copy_n(carried.mask.begin(), kStdPoints, imap.begin());
    mask_codes_ = carried.codes;
  }
  Units30 units = carried.units;
  int nlon = carried.nlon, nlat = carried.nlat;
  int iflag = 0;
  bool masked = false;
  FieldValue value;
  radiation_.recompute_layers();
  int first = 0;
  int last = 0;
  member_range(cname, iper, irun, first, last);

  // The member mean (or spread) is formed in the value, as long as the
  // members' grid: zero where no member has added yet.
  double* fieldout = nullptr;
  const double n = last - first + 1;
  const bool stdev = req.stat == Stat::stdev && irun < 0;
  double* arr = ARR->data();
  double flag = kMissing;
  bool absent = false;

  for (int r = first; r <= last; ++r) {
    // A substitute read of one member never decides another's.
    iflag = 0;
    std::fill(GAPS.begin(), GAPS.end(), std::uint8_t{0});
    Derivation d{.name = cname,
                 .iper = iper,
                 .r = r,
                 .level = level,
                 .irun = irun,
                 .first = first,
                 .last = last,
                 .nmembers = last - first + 1,
                 .arr = arr,
                 .imap = imap,
                 .cunits = units,
                 .nlon = nlon,
                 .nlat = nlat,
                 .iflag = iflag,
                 .source = value.source,
                 .codes = mask_codes_,
                 .masked = masked,
                 .gaps = GAPS,
                 .fetch = fetch_,
                 .cat = cat_,
                 .summary = summary_,
                 .z = *ARRZ};
    derive(d);
    const int np = nlon * nlat;
    if (r == first) {
      flag = d.flag;
      std::fill(ABSENT.begin(), ABSENT.end(), std::uint8_t{0});
    }
    // Points without a value: a read that had none, a variable the run lacks
    // that no substitute replaced, or the formula's own flag. (A value that a
    // formula made infinite or NaN stays as it is.)
    for (int k = 0; k < np; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      if (iflag != 0 || (d.gapped && GAPS[uk] != 0) || arr[k] == d.flag || arr[k] == kMissing) {
        arr[k] = flag;
        ABSENT[uk] = 1;
        absent = true;
      }
    }
    if (value.field.size() < static_cast<std::size_t>(np)) value.field.resize(static_cast<std::size_t>(np), 0.0);
    fieldout = value.field.data();
    for (int k = 0; k < np; ++k) fieldout[k] = arr[k] / n + fieldout[k];
    if (stdev) {
      double* member = (*ARRSD)[static_cast<std::size_t>(r - first)].data();
      for (int k = 0; k < np; ++k) member[k] = arr[k];
    }
  }

  value.field.resize(static_cast<std::size_t>(std::max(0, nlon * nlat)), 0.0);
  fieldout = value.field.data();
  if (stdev) {
    // Population standard deviation (divisor n) about the mean.
    const int np = nlon * nlat;
    double* work = WORK->data();
    zero(work, np);
    for (int m = 0; m < last - first + 1; ++m) {
      const double* member = (*ARRSD)[static_cast<std::size_t>(m)].data();
      for (int k = 0; k < np; ++k) {
        const double dev = member[k] - fieldout[k];
        work[k] = work[k] + dev * dev;
      }
    }
    for (int k = 0; k < np; ++k) fieldout[k] = std::sqrt(work[k] / n);
  }
  if (absent) {
    const int np = nlon * nlat;
    for (int k = 0; k < np; ++k) {
      if (ABSENT[static_cast<std::size_t>(k)] != 0) fieldout[k] = flag;
    }
  }
  value.nlon = nlon;
  value.nlat = nlat;
  value.units = units;
  value.flag = flag;
  if (masked) value.mask = mask_codes_;
  return value;
}

}  // namespace vantor
