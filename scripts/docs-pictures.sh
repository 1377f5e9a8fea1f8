#!/usr/bin/env bash
# Draws every picture in docs/ that shows what vantor-plot draws today, from
# the current build: runs scripts/demo.sh (build, sample run set, the sample
# job, the CMIP example, the real-data page), draws the pages and reports
# anew in out/docs-pictures/, and copies the pictures into docs/.
#
#   docs/page-1.png, page-2.png              sample job pages 1 and 7
#   docs/page-comparison-after.png           sample job page 4 (one colour scale per quantity)
#   docs/page-cru-after.png                  sample job page 4 (CRU_TOBS without values over the oceans)
#   docs/page-obs-minus-model.png            sample job page 5
#   docs/page-significance-after.png         sample job page 8
#   docs/page-vector-after.png               sample job page 9
#   docs/page-transport-after.png            sample job page 13
#   docs/page-real.png                       the real-data page (examples/real.req)
#   docs/page-cmip.png                       CMIP example page 1
#   docs/overview-cmip-portrait.png          the CMIP example's overview: portrait
#   docs/overview-cmip-taylor.png            ... and the Taylor diagram of its page 1
#   docs/report.png                          the sample job's report in headless Chromium
#
# The docs/*-before.png pictures show what earlier versions drew; no build of
# today draws them, and they are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"
OUT="$ROOT/out/docs-pictures"

echo "Running scripts/demo.sh (log: out/docs-pictures.log) ..."
mkdir -p "$ROOT/out"
scripts/demo.sh > "$ROOT/out/docs-pictures.log" 2>&1
cmake --build "$BUILD" -j"$(nproc)" --target vantor-plot > /dev/null
PLOT="$ROOT/$BUILD/vantor-plot"

rm -rf "$OUT" && mkdir -p "$OUT"
(cd "$ROOT/out/sample-job" && "$PLOT" data_gcm -o "$OUT/sample" --html "$OUT/sample-report" > /dev/null)
(cd "$ROOT/out/cmip-job" && "$PLOT" data_gcm -o "$OUT/cmip" --html "$OUT/cmip-report" > /dev/null)
(cd "$ROOT/out/real-job" && "$PLOT" data_gcm -o "$OUT/real" > /dev/null)

copy() { cp "$1" "$ROOT/docs/$2" && echo "  docs/$2  <-  ${1#"$ROOT"/}"; }
echo "Pictures:"
copy "$OUT/sample/page-1.png" page-1.png
copy "$OUT/sample/page-7.png" page-2.png
copy "$OUT/sample/page-4.png" page-comparison-after.png
copy "$OUT/sample/page-4.png" page-cru-after.png
copy "$OUT/sample/page-5.png" page-obs-minus-model.png
copy "$OUT/sample/page-8.png" page-significance-after.png
copy "$OUT/sample/page-9.png" page-vector-after.png
copy "$OUT/sample/page-13.png" page-transport-after.png
copy "$OUT/real/page-1.png" page-real.png
copy "$OUT/cmip/page-1.png" page-cmip.png
copy "$OUT/cmip-report/portrait.png" overview-cmip-portrait.png
copy "$OUT/cmip-report/taylor-page-1.png" overview-cmip-taylor.png

# The report as a browser shows it: the top of the sample job's report.
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$OUT/browser" \
  --screenshot="$OUT/report.png" --window-size=1200,1500 "file://$OUT/sample-report/index.html" > /dev/null 2>&1
copy "$OUT/report.png" report.png
