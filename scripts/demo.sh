#!/usr/bin/env bash
# The main job: builds vantor, writes the bundled sample runs once, runs the
# sample requests on them in out/sample-job/ and draws the pages into
# out/sample-job/plots/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"
scripts/sample-demo.sh
cmake --build "$BUILD" -j"$(nproc)" --target vantor-plot >/dev/null
echo
echo "Drawing the pages of $ROOT/out/sample-job/data_gcm ..."
(cd "$ROOT/out/sample-job" && "$ROOT/$BUILD/vantor-plot" data_gcm -o plots)
echo "Pages:  $ROOT/out/sample-job/plots/page-*.png and plots/data_gcm.pdf"
