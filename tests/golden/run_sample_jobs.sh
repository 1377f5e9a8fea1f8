#!/usr/bin/env bash
# The sample requests' full outputs, pinned: writes the sample run set and
# runs examples/sample.req and examples/sample-seasons.req (season switch on)
# as scripts/sample-demo.sh does, then compares the SHA-256 of every output
# file (data_gcm, out_gcm, the listing, fort.111, the driving data, the ASCII
# tables) with tests/golden/sample-outputs.sha256. The run set sits in
# WORK_DIR/sample-runs: listings name the last 20 characters of a run path.
#
#   run_sample_jobs.sh BUILD_DIR WORK_DIR          compare
#   run_sample_jobs.sh BUILD_DIR WORK_DIR --update write the expected list anew
#
# BUILD_DIR may also be the bin/ of an installation; VANTOR_EXAMPLES_DIR
# then names its examples (default: examples/ of the checkout).
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd -P)
BUILD=$(cd "$1" && pwd -P)
WORK=$2
EXPECTED="$SRC/tests/golden/sample-outputs.sha256"
EXAMPLES="${VANTOR_EXAMPLES_DIR:-$SRC/examples}"

rm -rf "$WORK"
mkdir -p "$WORK/job/seasons"
WORK=$(cd "$WORK" && pwd -P)
"$BUILD/vantor-sample" "$WORK/sample-runs" > /dev/null
rm -f "$WORK/sample-runs/Raw/PRES017.nc"  # converted by hist2cdf on first use, as in the demo
cp "$WORK/sample-runs/vantor.site" "$WORK/job/"
{ cat "$WORK/sample-runs/vantor.site"; echo "lseas3          = on"; } > "$WORK/job/seasons/vantor.site"
(cd "$WORK/job" && "$BUILD/vantor" < "$EXAMPLES/sample.req" > listing.txt)
(cd "$WORK/job/seasons" && "$BUILD/vantor" < "$EXAMPLES/sample-seasons.req" > listing.txt)

# Every output file, named relative to the job directory; the site files are
# inputs, and data_gcm.nc carries the date of its run (checked by the panel tests).
list=$(cd "$WORK/job" && find . -type f ! -name vantor.site ! -name data_gcm.nc | LC_ALL=C sort | xargs sha256sum)
if [ "${3:-}" = "--update" ]; then
  printf '%s\n' "$list" > "$EXPECTED"
  echo "wrote $EXPECTED"
  exit 0
fi
if ! diff -u "$EXPECTED" <(printf '%s\n' "$list"); then
  echo "The sample outputs differ from tests/golden/sample-outputs.sha256 (above: - expected, + now)."
  echo "If the change is intended, run: tests/golden/run_sample_jobs.sh build out/golden --update"
  echo "and name the change in the commit message."
  exit 1
fi
echo "sample outputs: $(printf '%s\n' "$list" | wc -l) files identical"
