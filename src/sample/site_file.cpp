// Texts of the site file and of the set's README.
#include "sample/site_file.h"

#include "sample/run_layout.h"
#include "text/number_format.h"

namespace vantor::sample {

// Each line pairs a key with a path below `dir`, and every "=" falls in column 17. For example,
// "run_dir" is padded with nine blanks to 16 characters, the same width the slot keys are padded
// to below.
std::string site_file_text(const std::string& dir) {
  std::string s;
  s += "# Site file of the vantor sample run set (written by vantor-sample).\n";
  s += "# Slots 1, 2, 11 and 12 take their built-in paths below run_dir:\n";
  s += "# Runpres/PRES012, Runpres/PRES013 and the same followed by SRF.\n";
  s += "run_dir         = " + dir + "\n";
  s += "stormfilter_dir = " + dir + "/Storm\n";
  s += "data_dir        = " + dir + "/Data\n";
  s += "climatology_dir = " + dir + "/Clim\n";
  s += "runtag          = sample\n";
  s += "\n";
  for (const SampleRun& r : sample_runs()) {
    // Slots for which built_in_slot is true get no line, so the catalogue's own path stands for
    // them. The header text above names 1, 2, 11 and 12 as those slots.
    if (built_in_slot(r.slot)) continue;
    std::string key = "slot." + std::to_string(r.slot);
    // "slot.3" (6 characters) becomes 16 characters, so "= " starts in column 17. resize would
    // also cut a key longer than 16 characters.
    key.resize(16, ' ');
    // The tail is appended after "/", so it is read as a path relative to `dir`.
    s += key + "= " + dir + "/" + r.tail + "\n";
  }
  // Unlike the sample runs, no CCC slot is skipped: each one gets its own line.
  for (const CccRun& r : ccc_runs()) {
    std::string key = "slot." + std::to_string(r.slot);
    key.resize(16, ' ');
    s += key + "= " + dir + "/" + r.tail + "\n";
  }
  return s;
}

std::string readme_text(const std::string& dir, bool with_cmip) {
  std::string s;
  s += "The vantor sample run set\n";
  s += "=========================\n\n";
  s += "A synthetic climate, written by vantor-sample, for trying vantor: smooth fields with a\n";
  s += "seasonal cycle on a realistic land-sea mask, in the units the models write. Nothing here\n";
  s += "is a real model's output.\n\n";
  s += "Copy vantor.site into the working directory of a vantor run (it names this directory:\n";
  s += dir + ").\n\n";
  // The heading's columns match the widths used below: 4 for the slot plus 2 blanks, 8 for the
  // grid plus 2, and 27 for the history plus 2.
  s += "Slot  Grid      History                      What\n";
  for (const SampleRun& r : sample_runs()) {
    std::string line;
    append_int(line, r.slot, 4);
    line += "  ";
    // A 96 x 48 run gives "96x48", padded to "96x48   ". A grid text longer than 8 characters
    // would be cut.
    std::string grid = std::to_string(r.nlon) + "x" + std::to_string(r.nlat);
    grid.resize(8, ' ');
    line += grid + "  ";
    // Only NetCdf runs show the ".nc" extension; a run of any other form shows its tail as it
    // stands.
    std::string file = r.tail + (r.form == RunForm::NetCdf ? ".nc" : "");
    // The name is padded but never cut, so a name of 27 or more characters pushes that row's role
    // text to the right.
    if (file.size() < 27) file.resize(27, ' ');
    line += file + "  " + r.role + "\n";
    s += line;
  }
  for (const CccRun& r : ccc_runs()) {
    std::string line;
    append_int(line, r.slot, 4);
    // Each CCC slot takes one row naming its five monthly files. "96x48" plus five blanks fills
    // the 10 columns of the grid field.
    line += "  96x48     " + r.tail + "_{gt,pr,ps,gc,to}.mon  the other model (CCC): twelve monthly means\n";
    s += line;
  }
  s += "\nOther files\n";
  s += "  Clim/Cru/ctmp8190.dat, cpre8190.dat, ccld8190.dat  observed 0.5-degree climatology (720 x 360 x 12)\n";
  s += "  Storm/Runpresa/stormfilt.pres.{djf,jja}.dat        storm-filter maps of the control run\n";
  s += "  Storm/Run34m2a/stormfilt.34m2a.{djf,jja}.dat       storm-filter maps of a warm run\n";
  s += "  Data/Datafiles/V2/data_basin_T31                   the 21 drainage basins (RUNOFB)\n";
  s += "\nEnsembles: slots 1-5 with their land-surface companions 11-15 (the significance test\n";
  s += "compares run -5 with run -15); slots 21-25 (control) and 31-35 (greenhouse warming, the\n";
  s += "change fields DTS, D_... read slot r - 10).\n";
  // The default of `with_cmip` is true, so a caller must pass false to leave this paragraph out.
  if (with_cmip) {
    s += "\nThe CMIP-style runs (cmip/): modelA (48 x 24, first longitude 0, rows north to south)\n";
    s += "and modelB (64 x 32 Gaussian latitudes, rows south to north), each a historical run of\n";
    s += "1850-2014, monthly on the noleap calendar: tas (K), pr (kg m-2 s-1), ps (Pa) and ta (K on\n";
    s += "the pressure levels 1000, 850, 500 and 250 hPa) in two files each,\n";
    s += "<var>_Amon_<model>_historical_r1i1p1f1_gn_185001-194912.nc and ..._195001-201412.nc,\n";
    s += "and the land-area fraction sftlf_fx_<model>_historical_r1i1p1f1_gn.nc (%, no time). The\n";
    s += "climate is the sample climate on the model's grid with a forced warming since 1850 and\n";
    s += "weather of each month. examples/cmip.site and examples/cmip.req compare them.\n";
  }
  return s;
}

}  // namespace vantor::sample
