// One panel call: name loop, dispatch on each field name, after-read steps and plot output.
#include "panel/panel_processor.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/field_names.h"
#include "panel/panel_names.h"
#include "panel/run_context.h"
#include "panel/significance_test.h"
#include "text/fatal.h"
#include "text/number_format.h"

namespace vantor {

PanelProcessor::PanelProcessor(RunContext& ctx)
    : PanelProcessor(ctx.cat, ctx.fields, ctx.other, ctx.plot, ctx.summary) {}

PanelProcessor::PanelProcessor(const RunCatalogue& cat, FieldCatalogue& fields, OtherSources& other,
                               TextFile& plot_file, TextFile& summary)
    : plot(cat, plot_file, summary),
      dataset(cat, fields),
      cat_(cat),
      fields_(fields),
      other_(other) {
  // Every mask point starts at -1 and stays so until a read hands over a mask through take.
  IMAP.fill(-1);
}

void PanelProcessor::significance(const Name8& n, int iper, int irun, int level, std::int32_t& nlon,
                                  std::int32_t& nlat) {
  // The first character of the name is dropped, and the rest names the field of both ensembles.
  const Name8 t(n.sub(2, 8));
  CTMPNAM = t;
  CTMPNAM2 = t;
  // The member count is minus the ensemble run number; t is tabled for 5, 8 and 10 members.
  const long long members = -static_cast<long long>(irun);
  // Examples: irun = -5 gives 5 members and ndof 8, and irun = -10 gives ndof 18. Values outside
  // 8..18, or ones t_thresholds has no table for (irun = -6 gives 10), are fatal.
  const long long ndof = 2 * members - 2;
  TThresholds th{};
  if (ndof < 8 || ndof > 18 || !t_thresholds(static_cast<int>(ndof), th)) {
    FreeLine msg;
    msg << "Error in Dopanel: ndof=" << ndof;
    throw Fatal(msg.str());
  }
  // The spreads of both ensembles, then their means, all at level 1.
  auto read = [&](const FieldRead& r, Field& into) {
    // Each read gets the panel's current mask, units and grid, and take copies its field into
    // `into` and updates the grid size, units, mask and source.
    const FieldValue v = fields_.read(r, carried(nlon, nlat));
    take(v, into.data(), nlon, nlat);
    return v.flag;
  };
  const double f1 = read({CTMPNAM, iper, irun, 1, Stat::stdev}, ARRZ1);
  // The second ensemble is read under the run number ten below the first, for example -15 for -5.
  const double f2 = read({CTMPNAM2, iper, irun - 10, 1, Stat::stdev}, ARRZ2);
  const double f3 = read({CTMPNAM, iper, irun, 1, Stat::mean}, ARRZ3);
  const double f4 = read({CTMPNAM2, iper, irun - 10, 1, Stat::mean}, ARRZ4);
  // The grid size is the one left by the last of the four reads.
  const int npts = nlon * nlat;
  const EnsemblePair pair{ARRZ1.data(), ARRZ2.data(),          ARRZ3.data(),
                          ARRZ4.data(), npts, static_cast<int>(members), static_cast<int>(ndof)};
  // The test result goes into ARR, the panel field that run plots.
  significance_map(pair, th, level, ARR.data());
  // No test where either ensemble has no value.
  const MissingTest out;
  carry_missing(ARR.data(), out, ARRZ1.data(), MissingTest(f1), npts);
  carry_missing(ARR.data(), out, ARRZ2.data(), MissingTest(f2), npts);
  carry_missing(ARR.data(), out, ARRZ3.data(), MissingTest(f3), npts);
  carry_missing(ARR.data(), out, ARRZ4.data(), MissingTest(f4), npts);
  // A significance map has no units, so none carried from an earlier read are kept.
  CUNITS.clear();
}

PanelProcessor::Obtained PanelProcessor::obtain(const Name8& n, const PanelCall& call, int ip, std::int32_t& nlon,
                                                std::int32_t& nlat) {
  // ip is the 1-based panel line, so l indexes the call's per-line arrays.
  const auto l = static_cast<std::size_t>(ip - 1);
  const int iper = call.iper[l];
  const int irun = call.ifila[l];
  const int level = call.level[l];
  // The order of the tests matters: significance names, then ASCII, then the other sources, then
  // an SD prefix, and only then a plain mean read.
  if (is_significance_name(n.view())) {
    significance(n, iper, irun, level, nlon, nlat);
    return {.level = level, .flag = kMissing};
  }
  if (n == "ASCII") {
    // The data set is written and only its grid size is taken. No field is copied, so ARR keeps
    // its content, and plotted = false makes run stop.
    take(dataset.write(irun, carried(nlon, nlat)), nullptr, nlon, nlat);
    return {.plotted = false, .level = level};
  }
  if (std::optional<FieldValue> v = other_.obtain({n, iper, irun, level}, carried(nlon, nlat))) {
    take(*v, ARR.data(), nlon, nlat);
    // The level is the one the other source read, which can differ from the one asked for.
    return {.level = other_.level(), .flag = v->flag};
  }
  if (n.starts_with("SD")) {
    // "SDTEMP" becomes "TEMP" followed by blanks, read as a standard deviation.
    const Name8 sdname(n.sub(3, 8));  // N(3:8) and two blanks
    const FieldValue v = fields_.read({sdname, iper, irun, level, Stat::stdev}, carried(nlon, nlat));
    take(v, ARR.data(), nlon, nlat);
    return {.sd = true, .level = level, .flag = v.flag};
  }
  const FieldValue v = fields_.read({n, iper, irun, level, Stat::mean}, carried(nlon, nlat));
  take(v, ARR.data(), nlon, nlat);
  return {.level = level, .flag = v.flag};
}

void PanelProcessor::take(const FieldValue& v, double* into, std::int32_t& nlon, std::int32_t& nlat) {
  nlon = v.nlon;
  nlat = v.nlat;
  if (into) {
    // At most kMaxPoints values are copied, whatever size the read returned.
    const std::size_t n = std::min(v.field.size(), static_cast<std::size_t>(kMaxPoints));
    std::copy_n(v.field.begin(), n, into);
  }
  // Units are replaced only when the read gives some. Otherwise the carried units stay.
  if (v.units) CUNITS = *v.units;
  v.take_mask(IMAP, imap_codes_);
  source_.take(v.source);
}

void PanelProcessor::run(const PanelCall& call, std::int32_t& nlon, std::int32_t& nlat, PanelValue* written) {
  if (call.ipan < 1 || call.ipan > kMaxPanels) {
    throw Fatal(" *** Error: panel " + std::to_string(call.ipan) + " is outside 1 to 10");
  }
  const auto pan = static_cast<std::size_t>(call.ipan - 1);
  // Names beyond kNames are ignored, and a panel with no names writes nothing and leaves `written`
  // at its defaults.
  const int nname = std::min(call.nname[pan], kNames);
  if (nname < 1) return;

  for (int kn = 1; kn <= nname; ++kn) {
    const auto kk = static_cast<std::size_t>(kn - 1);
    // The plot names of every panel are refreshed for name kn, not only those of the current
    // panel.
    for (std::size_t p = 0; p < kMaxPanels; ++p) {
      plot_field_name(call.names[p][kk].view(), CNAMEZ[p]);
      plot_expression(call.exprs[p].view(), CEXPRZ[p]);
    }

    const int nlines = call.idiff == 1 ? 2 : 1;
    double vmiss = kMissing;  // the flag of the field in ARR
    double vmissdif = kMissing;  // the flag of the field in ARRDIF
    const Name8* n = nullptr;
    std::size_t last = 0;  // the panel line read last
    for (int k = 1; k <= nlines; ++k) {
      const int ip = call.idiff == 1 ? k : call.ipan;
      const auto l = static_cast<std::size_t>(ip - 1);
      n = &call.names[l][kk];
      source_ = SourceDescription();  // what this line's reads say of their source
      const Obtained got = obtain(*n, call, ip, nlon, nlat);
      // An ASCII name ends the whole call, and later names of the panel are skipped.
      if (!got.plotted) return;
      vmiss = got.flag;
      sources_[l] = source_;
      last = l;
      // Standard-deviation state and level come only from name 1, and titles are built from these.
      if (kn == 1) {
        sd_[l] = got.sd;
        levels_[l] = got.level;
      }

      // The product is formed in long long so that a huge grid cannot overflow before the check.
      if (nlon < 0 || nlat < 0 || static_cast<long long>(nlon) * nlat > kMaxPoints) {
        throw Fatal(" *** Error: field " + std::string(n->content()) + " came with a grid of " + std::to_string(nlon) +
                    " x " + std::to_string(nlat) + " points, more than a panel holds");
      }
      const int npts = nlon * nlat;
      if (*n == "PME") pme.write(ARR.data(), npts);
      // Monthly driving data is written for any nonzero period, and for RUNOFT at any period.
      if (call.iper[l] != 0 || *n == "RUNOFT")
        icedrive.monthly(n->view(), ARR.data(), CUNITS, nlon, nlat, call.iper[l], vmiss);
      if (k == 1) {
        if (call.idiff == 1) std::copy(ARR.begin(), ARR.begin() + npts, ARRDIF.begin());
        vmissdif = vmiss;
      } else {
        // Line 1 minus line 2, without a value wherever either line has none.
        const MissingTest in1(vmissdif), in2(vmiss);
        for (std::size_t i = 0; i < static_cast<std::size_t>(npts); ++i) {
          ARR[i] = in1(ARRDIF[i]) || in2(ARR[i]) ? vmissdif : ARRDIF[i] - ARR[i];
        }
        vmiss = vmissdif;
      }
    }

    // n is the name of the line read last, and its source description is handed over separately.
    plot.write(
        PlotField{call,  kn,   n->view(), CNAMEZ[pan], CEXPRZ[pan], ARR.data(), IMAP, CUNITS,
                  nlon,  nlat, vmiss,     sd_,         levels_,     sources_,   sources_[last]});
    if (written) {
      // `written` is overwritten for each name, so it ends holding the panel's last name.
      const auto npts = static_cast<std::ptrdiff_t>(nlon) * nlat;
      written->field.assign(ARR.begin(), ARR.begin() + npts);
      written->first_line.assign(ARRDIF.begin(), ARRDIF.begin() + npts);
      written->units = CUNITS;
      written->flag = vmiss;
    }
  }
}

}  // namespace vantor
