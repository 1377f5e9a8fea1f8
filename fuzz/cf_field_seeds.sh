#!/usr/bin/env bash
# Writes the hand-made seeds of cf_field_fuzz (fuzz/corpus/cf_field_fuzz/*.nc)
# from their CDL text (fuzz/cf_field_seeds/*.cdl) with ncgen: small files not
# in the model's own form, one for each way of placing, dating and reading a
# variable by its coordinates. Run it after changing a CDL file.
set -euo pipefail
cd "$(dirname "$0")"
out=corpus/cf_field_fuzz
mkdir -p "$out"
gen() {  # gen KIND NAME OUTPUT
  ncgen -k "$1" -o "$out/$3.nc" "cf_field_seeds/$2.cdl"
}
gen classic cmip_like cmip_like
gen classic reanalysis_levels reanalysis_levels
gen classic months_units months_units
gen classic climatology_fixed_regional climatology_fixed_regional
gen '64-bit offset' hybrid_transposed hybrid_transposed
gen cdf5 cmip_like cmip_like_cdf5
