// The catalogue of the sample set: which run sits in which slot, on which grid, in which form.
#pragma once

#include <string>
#include <vector>

#include "sample/sample_climate.h"

namespace vantor::sample {

enum class RunForm {
  NetCdf,     // the history's netCDF form, <path>.nc
  ModelForm,  // only the model's own form, <path>: the first request converts it
};

struct SampleRun {
  int slot;
  std::string tail;  // path below the set's directory, without ".nc"
  int nlon, nlat;
  unsigned set;      // FileSet of its history
  RunClimate climate;
  std::string title;
  RunForm form;
  std::string role;  // one line for the set's README
};

// Every history of the set, by slot. Slots 1, 2, 11 and 12 have the
// built-in paths below the run directory (Runpres/PRES012, PRES013 and
// their "SRF" companions); the others are set in the site file.
const std::vector<SampleRun>& sample_runs();

// Slots of the other model's (CCC) runs and their path tails; the files
// are <path>_<code>.mon.
struct CccRun {
  int slot;
  std::string tail;
  RunClimate climate;
};
const std::vector<CccRun>& ccc_runs();

// True for the slots whose path the built-in catalogue already gives.
bool built_in_slot(int slot);

}  // namespace vantor::sample
