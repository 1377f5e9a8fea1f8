// What a formula of the field catalogue works with for one member run: the
// request, the result array, the operand arrays and the history fetch.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/missing_flags.h"
#include "core/run_catalogue.h"
#include "history/field_fetch.h"
#include "history/unit_conversion.h"
#include "text/arrays.h"
#include "text/fatal.h"
#include "text/fixed_text.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor {

// Operand arrays ARRZA .. ARRZL, in the order the formulas list them.
inline constexpr int kOperands = 12;
enum Operand { ZA = 0, ZB, ZC, ZD, ZE, ZF, ZG, ZH, ZI, ZJ, ZK, ZL };

struct Derivation {
  // The request for this member.
  Name8 name;             // field name as asked (8 characters, upper case)
  std::int32_t iper;      // caller's period
  std::int32_t r;         // member slot being derived
  std::int32_t level;     // caller's level
  std::int32_t irun;      // caller's run number (negative for an ensemble)
  std::int32_t first;     // first member slot of the range
  std::int32_t last;      // last member slot of the range
  std::int32_t nmembers;  // last - first + 1

  // Results for this member, and what its reads leave for the formula: the
  // land-sea mask, units, grid size and description of the latest read that
  // gave one (the caller's to begin with), and the fallback flag.
  double* arr;      // ARR: the member's field (kMaxPoints values)
  LandMask& imap;
  Units30& cunits;
  std::int32_t& nlon;
  std::int32_t& nlat;
  std::int32_t& iflag;
  SourceDescription& source;  // of the last read; its title what the formula names its result
  // The source whose land-sea codes `imap` holds (null: not known); a read
  // of the same source copies nothing.
  std::shared_ptr<const StdMask>& codes;
  bool& masked;  // a read gave its source's land-sea codes
  // Points where a history read of this member had no value (1): the
  // member's result has none there either. `gapped` says whether any has.
  std::vector<std::uint8_t>& gaps;
  bool gapped = false;
  // What the result holds at points without a value; a formula that marks
  // points of its own (PRECIPI outside its land points) sets its flag here.
  double flag = kMissing;

  // Services and shared records.
  FieldFetch& fetch;
  const RunCatalogue& cat;
  TextFile& summary;                // the summary listing (out_gcm)
  std::array<Field, kOperands>& z;  // ARRZA .. ARRZL

  double* op(Operand o) { return z[static_cast<std::size_t>(o)].data(); }
  int npts() const { return nlon * nlat; }

  // One history read into `into`: its grid size, units (a read that gives
  // none keeps those it had), land-sea codes and description land here. A
  // slot outside the catalogue (for example ten below a slot of the first
  // group) stops the run before anything is read. A variable the file does
  // not have sets iflag, so that a formula can fall back on a substitute.
  // The points the read has no value for join `gaps`. Returns how it went.
  FetchStatus read(std::string_view hname, double* into, int period, int slot, int lev) {
    check_slot(hname, slot);
    const FieldValue got = fetch.readfiel2({Name8(hname), period, slot, lev});
    nlon = got.nlon;
    nlat = got.nlat;
    const int n = npts();
    if (static_cast<int>(got.field.size()) >= n) std::copy_n(got.field.begin(), n, into);
    if (got.units) {
      cunits = *got.units;
    } else {
      normalise_units(cunits);
    }
    if (got.take_mask(imap, codes)) masked = true;
    source.take(got.source);
    if (got.status == FetchStatus::missing_variable) {
      iflag = 1;
      return got.status;
    }
    const MissingTest missing;
    for (int k = 0; k < n; ++k) {
      if (got.status != FetchStatus::ok || missing(into[k])) {
        gaps[static_cast<std::size_t>(k)] = 1;
        gapped = true;
      }
    }
    return got.status;
  }
  // A read with the caller's period, the member slot and the caller's level.
  FetchStatus read(std::string_view hname, double* into) { return read(hname, into, iper, r, level); }

  // Fatal when `slot` is no catalogue slot; names the field and the variable.
  void check_slot(std::string_view hname, int slot) const {
    if (!RunCatalogue::valid_slot(slot)) {
      throw Fatal("*** Error (readfiel): field " + name.str() + " reads " + std::string(content(hname)) +
                  " of slot " + fmt_free(slot) + ", outside the run catalogue (slots 1 to " + fmt_free(kSlots) + ")");
    }
  }
};

// A formula of the catalogue: fills d.arr (and whatever else it sets).
using Formula = std::function<void(Derivation&)>;

}  // namespace vantor

namespace vantor {

// The exact-name entries of the catalogue: name -> formula. Built once when
// the catalogue is made; looked up with trailing blanks ignored.
class FormulaTable {
 public:
  void add(std::string_view name, Formula f) { entries_.push_back({Name8(name), std::move(f)}); }
  const Formula* find(const Name8& name) const {
    for (const auto& e : entries_) {
      if (e.name == name) return &e.fn;
    }
    return nullptr;
  }

 private:
  struct Entry {
    Name8 name;
    Formula fn;
  };
  std::vector<Entry> entries_;
};

}  // namespace vantor
