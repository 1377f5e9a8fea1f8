// Integer scaling of a panel field and the blanking rules by field name.
#include "panel/plot_scaling.h"

#include <cmath>

#include "text/fixed_text.h"
#include "text/number_format.h"

namespace vantor {

double scale_to_integers(const double* arr, int npts, std::int32_t* iarr, MissingTest missing) {
  double amax = 0.0;
  // Points without a value are skipped, so an all-missing field leaves amax at 0 and s at 1.
  for (int i = 0; i < npts; ++i) {
    if (missing(arr[i])) continue;
    amax = std::fmax(amax, std::fabs(arr[i]));
  }
  double s = 1.0;
  if (amax > 0.0) {
    // Example: amax 2.5 gives 399.76, truncated to 399, and 2.5 then scales to 998. For amax 5000,
    // s stays fractional (about 0.19988).
    s = 999.4 / amax;
    if (s > 1.0) s = std::trunc(s);
    // s can reach 0 only when 999.4 / amax underflows or amax is infinite.
    if (s == 0.0) s = 1.0;
  }
  for (int i = 0; i < npts; ++i) {
    const double v = s * arr[i];
    // The finiteness test also blanks points whose scaled value is not finite.
    iarr[i] = !missing(arr[i]) && std::isfinite(v) ? static_cast<std::int32_t>(round_half_away(v)) : kPlotBlank;
  }
  return s;
}

namespace {

bool one_of(std::string_view n, std::initializer_list<std::string_view> names) {
  for (auto x : names) {
    if (same_text(n, x)) return true;
  }
  return false;
}

// WET and WICE match as prefixes, and the other names must match whole.
bool blanks_ocean(std::string_view n) {
  return n.substr(0, 3) == "WET" || n.substr(0, 4) == "WICE" ||
         one_of(n, {"TRANSP", "TRAVAP", "RUNOFF", "RUNOFT", "DRAIN", "PHIS"});
}

bool blanks_land(std::string_view n) {
  return one_of(n, {"ICEF", "ICEH", "TSO", "DTSO", "BRINE", "FICEADV", "HICEADV", "CURLTAU"});
}

}  // namespace

void blank_by_name(std::string_view name, const double* arr, const LandMask& imap, int npts, std::int32_t* iarr,
                   double& s) {
  // Only the first matching rule applies, so LMASK and ORO are never blanked.
  if (one_of(name, {"LMASK", "ORO"})) {
    s *= 0.999;
  } else if (blanks_ocean(name)) {
    for (int i = 0; i < npts; ++i) {
      if (imap[static_cast<std::size_t>(i)] == 0) iarr[i] = kPlotBlank;
    }
  } else if (blanks_land(name)) {
    for (int i = 0; i < npts; ++i) {
      if (imap[static_cast<std::size_t>(i)] != 0) iarr[i] = kPlotBlank;
    }
  } else if (same_text(name, "TOCNDIF")) {
    for (int i = 0; i < npts; ++i) {
      // TOCNDIF blanks land points and also every value that is exactly zero.
      if (imap[static_cast<std::size_t>(i)] != 0 || arr[i] == 0.0) iarr[i] = kPlotBlank;
    }
  }
}

}  // namespace vantor
