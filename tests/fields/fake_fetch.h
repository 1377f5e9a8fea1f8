// An in-memory history fetch for the field-derivation tests: variables keyed
// by (name, slot, period, level), each a value function of the grid point and
// a units text, and a record of every read made.
#pragma once

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/field_fetch.h"
#include "text/arrays.h"
#include "text/fixed_text.h"

namespace vantor::testing {

class FakeFetch : public FieldFetch {
 public:
  // Matches any slot, period or level.
  static constexpr int kAny = INT_MIN;
  // Value at longitude index i (1..96) and latitude index j (1..48).
  using ValueFn = std::function<double(int i, int j)>;

  struct Call {
    std::string name;  // as asked, trailing blanks removed
    int iper;
    int irun;
    int lev;
  };

  // Define a variable. The latest definition that matches a read wins, so a
  // general definition can be refined by a more specific one added later.
  void set(std::string_view name, ValueFn fn, std::string_view units = " ", int slot = kAny,
           int period = kAny, int level = kAny) {
    vars_.push_back({std::string(content(name)), slot, period, level, std::move(fn),
                     std::string(units)});
  }
  // A variable with the same value at every point.
  void set(std::string_view name, double value, std::string_view units = " ", int slot = kAny,
           int period = kAny, int level = kAny) {
    set(name, [value](int, int) { return value; }, units, slot, period, level);
  }

  // The variable is not in the file of `slot` (a later `set` may define it again).
  void unset(std::string_view name, int slot = kAny) {
    vars_.push_back({std::string(content(name)), slot, kAny, kAny, nullptr, " "});
  }

  // When set, a read of a new slot gives the first 96 x 48 codes of this
  // mask as its land-sea codes, as opening a run's history file does.
  void set_mask(const LandMask& mask) {
    auto codes = std::make_shared<StdMask>();
    std::copy_n(mask.begin(), kStdPoints, codes->begin());
    mask_ = codes;
    has_mask_ = true;
  }

  FieldValue readfiel2(const FieldRead& r) override {
    const std::string_view name = r.name.content();
    const int iper = r.period, irun = r.run, lev = r.level;
    FieldValue out;
    std::string key(content(name));
    calls.push_back({key, iper, irun, lev});
    if (irun != open_run_) {
      open_run_ = irun;
      if (has_mask_) out.mask = mask_;
    }
    const Var* v = find(key, irun, iper, lev);
    if (v == nullptr || !v->fn) {  // as a variable the file does not have: no field, no units
      ++missing;
      out.status = FetchStatus::missing_variable;
      return out;
    }
    out.field.resize(kStdPoints);
    for (int j = 1; j <= kStdLat; ++j) {
      for (int i = 1; i <= kStdLon; ++i) out.field[static_cast<std::size_t>((j - 1) * kStdLon + i - 1)] = v->fn(i, j);
    }
    out.units = Units30(v->units);
    return out;
  }

  // Names read, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }

  std::vector<Call> calls;
  int missing = 0;  // reads of a variable that was never defined

 private:
  struct Var {
    std::string name;
    int slot, period, level;
    ValueFn fn;
    std::string units;
  };
  static bool fits(int want, int got) { return want == kAny || want == got; }
  const Var* find(const std::string& key, int irun, int iper, int lev) const {
    for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
      if (it->name == key && fits(it->slot, irun) && fits(it->period, iper) &&
          fits(it->level, lev)) {
        return &*it;
      }
    }
    return nullptr;
  }

  std::vector<Var> vars_;
  std::shared_ptr<const StdMask> mask_;
  bool has_mask_ = false;
  int open_run_ = 0;
};

}  // namespace vantor::testing
