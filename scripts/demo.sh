#!/usr/bin/env bash
# The main job: builds vantor, writes the bundled sample runs once, runs the
# sample requests on them in out/sample-job/ and draws the pages into
# out/sample-job/plots/, with a report to browse in out/sample-job/report/;
# then runs examples/cmip.req on the set's CMIP-style runs in out/cmip-job/
# and examples/real.req on real model output (Debian's libncarg-data package)
# in out/real-job/, and draws their pages.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"
scripts/sample-demo.sh
cmake --build "$BUILD" -j"$(nproc)" --target vantor-plot >/dev/null
echo
echo "Drawing the pages of $ROOT/out/sample-job/data_gcm ..."
(cd "$ROOT/out/sample-job" && "$ROOT/$BUILD/vantor-plot" data_gcm -o plots --html report)
echo "Pages:  $ROOT/out/sample-job/plots/page-*.png and plots/data_gcm.pdf"
echo "Report: $ROOT/out/sample-job/report/index.html"

# Two models' CMIP-style runs (out/sample-runs/cmip/: one file per variable
# and time chunk, CMIP names) against the CRU climatology, a sample run and
# each other, 1981-2010. examples/cmip.site names its files relative to
# itself: out/cmip-job/ sits beside out/sample-runs/.
CMIP="$ROOT/out/cmip-job"
rm -rf "$CMIP" && mkdir -p "$CMIP"
cp "$ROOT/examples/cmip.site" "$CMIP/vantor.site"
echo
echo "Running the CMIP request (examples/cmip.req) in $CMIP"
(cd "$CMIP" && "$ROOT/$BUILD/vantor" < "$ROOT/examples/cmip.req" > listing.txt)
(cd "$CMIP" && "$ROOT/$BUILD/vantor-plot" data_gcm -o plots)
echo "Pages:  $CMIP/plots/page-*.png (data: $ROOT/out/sample-runs/cmip/)"

# A page from real model output: the histories of Debian's libncarg-data
# package, read by their coordinates as they are (vinth2p.nc: temperature and
# surface pressure, columns from longitude 0; uv300.nc: 300 mb winds, columns
# from -180) and averaged from their T42 grid onto the standard grid.
NCARG=/usr/share/ncarg/data/cdf
REAL="$ROOT/out/real-job"
rm -rf "$REAL" && mkdir -p "$REAL"
cp "$ROOT/examples/real.site" "$REAL/vantor.site"
echo
echo "Running the real-data request (examples/real.req) in $REAL"
(cd "$REAL" && "$ROOT/$BUILD/vantor" < "$ROOT/examples/real.req" > listing.txt)
(cd "$REAL" && "$ROOT/$BUILD/vantor-plot" data_gcm -o plots)
echo "Page:   $REAL/plots/page-1.png (data: $NCARG/vinth2p.nc and uv300.nc)"
