#!/usr/bin/env bash
# Builds vantor, writes the sample run set once (out/sample-runs/) and runs the
# sample request on it in a fresh working directory (out/sample-job/), then the
# seasonal request (out/sample-job/seasons/), which needs the season switch on.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"   # the build directory, relative to the checkout
scripts/setup.sh
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vantor hist2cdf vantor-sample

# The sample run set: written once; again when it is incomplete (a set of
# an older version has no CMIP-style runs) or was written for another
# directory (its site file names the directory).
RUNS="$ROOT/out/sample-runs"
if ! grep -qxF "run_dir         = $RUNS" "$RUNS/vantor.site" 2>/dev/null ||
   [ ! -f "$RUNS/cmip/sftlf_fx_modelB_historical_r1i1p1f1_gn.nc" ]; then
  rm -rf "$RUNS"
  "$BUILD/vantor-sample" "$RUNS"
fi
# One run is stored only in the model's own form: the first request that
# reads it converts it with hist2cdf. Start from the unconverted set.
rm -f "$RUNS/Raw/PRES017.nc"

WORK="$ROOT/out/sample-job"
rm -rf "$WORK" && mkdir -p "$WORK/seasons"
cp "$RUNS/vantor.site" "$WORK/"
{ cat "$RUNS/vantor.site"; echo "lseas3          = on"; } > "$WORK/seasons/vantor.site"

echo "Running the sample request (examples/sample.req) in $WORK"
start=$(date +%s.%N)
(cd "$WORK" && "$ROOT/$BUILD/vantor" < "$ROOT/examples/sample.req" > listing.txt)
(cd "$WORK/seasons" && "$ROOT/$BUILD/vantor" < "$ROOT/examples/sample-seasons.req" > listing.txt)
end=$(date +%s.%N)

cd "$WORK"
echo
echo "Done in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s. Output in $WORK:"
echo "  plot file          $WORK/data_gcm   (pages for the plotting program)"
echo "  netCDF twin        $WORK/data_gcm.nc   (every panel for xarray, CDO, ncview; see the README)"
echo "  summary listing    $WORK/out_gcm   (headings and area means of every page; the basin runoff table)"
echo "  listing            $WORK/listing.txt"
echo "  driving data       $(ls data_icedrive_* | tr '\n' ' ')"
echo "  ASCII tables       $(ls ./*.gcm.* | wc -l) files such as $(ls ./*.gcm.* | head -n 1 | sed 's|^\./||')"
echo "  PME dump           $WORK/fort.111"
echo "  seasons            $WORK/seasons/ (the same files for the seasonal request)"
echo "  sample run set     $RUNS (see its README.txt)"
echo
echo "--- start of out_gcm ---"
head -n 30 out_gcm
