// The slot layout of the sample set.
#include "sample/run_layout.h"

#include "sample/history_variables.h"

namespace vantor::sample {

namespace {

// Valid only for 0 to 99; for example, 5 becomes "05".
std::string two_digits(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

std::vector<SampleRun> make_runs() {
  std::vector<SampleRun> r;
  // Group 1: the present-day control ensemble of the atmosphere model;
  // group 2: the land-surface histories of the same five runs.
  for (int m = 1; m <= 5; ++m) {
    // Members 1 to 5 give the names PRES012 to PRES016.
    const std::string name = "PRES0" + std::to_string(11 + m);
    // Only members 1 and 2 carry the full variable sets; members 3 to 5 use the lean sets.
    const unsigned atm = m <= 2 ? kAtmFull : kAtmLean;
    const unsigned srf = m <= 2 ? kSrfFull : kSrfLean;
    // Slot m is the atmosphere history and slot m+10 its land companion. Both use climate member
    // m, so their noise matches. Only the companion sets land_skin, which warms land skin
    // temperature.
    r.push_back({m, "Runpres/" + name, 96, 48, atm, RunClimate{m, 0.0, false},
                 name + " ctl m" + std::to_string(m) + "  present-day control, member " + std::to_string(m) + " of 5",
                 RunForm::NetCdf,
                 m <= 2 ? "atmosphere model, every variable" : "atmosphere model, surface climate"});
    r.push_back({m + 10, "Runpres/" + name + "SRF", 96, 48, srf, RunClimate{m, 0.0, true},
                 name + "SRF land m" + std::to_string(m) + "  land surface of " + name, RunForm::NetCdf,
                 "land-surface companion of slot " + std::to_string(m) + " (LMASK)"});
  }
  // Groups 3 and 4: a control ensemble and a greenhouse-warming ensemble.
  for (int m = 1; m <= 5; ++m) {
    // Slots 21–25 and 31–35 use different members, and the second group adds 2.0 of warming.
    r.push_back({20 + m, "Ensemble/CTL" + two_digits(m), 96, 48, kAtmLean, RunClimate{20 + m, 0.0, false},
                 "CTL" + two_digits(m) + " control m" + std::to_string(m) + "  control ensemble", RunForm::NetCdf,
                 "control ensemble"});
  }
  for (int m = 1; m <= 5; ++m) {
    r.push_back({30 + m, "Ensemble/GHG" + two_digits(m), 96, 48, kAtmLean, RunClimate{30 + m, 2.0, false},
                 "GHG" + two_digits(m) + " warm m" + std::to_string(m) + "  greenhouse-warming ensemble", RunForm::NetCdf,
                 "greenhouse-warming ensemble (compare with slot " + std::to_string(20 + m) + ")"});
  }
  // Group 5: other grids, a run in the model's own form and the observations.
  r.push_back({41, "Grids/T42RUN", 128, 64, kAtmT42, RunClimate{41, 0.0, false}, "T42RUN 128x64  control on the 128 x 64 grid",
               RunForm::NetCdf, "128 x 64 grid, 18 levels: area-averaged onto 96 x 48"});
  r.push_back({42, "Grids/R15RUN", 48, 40, kAtmR15, RunClimate{42, 0.0, false}, "R15RUN 48x40  control on the 48 x 40 grid",
               RunForm::NetCdf, "48 x 40 grid: interpolated onto 96 x 48"});
  r.push_back({43, "Raw/PRES017", 96, 48, kAtmRaw, RunClimate{43, 0.0, false}, "PRES017 raw  control in the model's own form",
               RunForm::ModelForm, "model's own form only: converted by hist2cdf on first use"});
  // Member 0 turns off member noise in compute_month, so the observations start from the
  // noise-free climate.
  r.push_back({46, "Obs/CRUCD", 96, 48, kObs, RunClimate{0, 0.0, false}, "CRUCD observed  surface air temperature",
               RunForm::NetCdf, "observed temperature T_CRUCD for TDIFOBS and TOCNDIF"});
  return r;
}

}  // namespace

const std::vector<SampleRun>& sample_runs() {
  // The catalogue is built once on first call; C++ static initialisation makes that first call
  // thread-safe.
  static const std::vector<SampleRun> runs = make_runs();
  return runs;
}

const std::vector<CccRun>& ccc_runs() {
  static const std::vector<CccRun> runs{{51, "Ccc/ccc_ctrl", RunClimate{51, 0.0, false}},
                                        {61, "Ccc/ccc_2co2", RunClimate{61, 2.3, false}}};
  return runs;
}

// These are the slots of PRES012, PRES013 and their SRF companions, whose paths the built-in
// catalogue gives.
bool built_in_slot(int slot) { return slot == 1 || slot == 2 || slot == 11 || slot == 12; }

}  // namespace vantor::sample
