#!/usr/bin/env bash
# Builds vantor and runs the main job on the bundled example request in a
# fresh working directory out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vantor
WORK="$ROOT/out/demo"
rm -rf "$WORK" && mkdir -p "$WORK"
cd "$WORK"
"$ROOT/build/vantor" < "$ROOT/examples/minimal.req" | tee listing.txt
echo
echo "Output in $WORK:"
echo "  plot file        $WORK/data_gcm"
echo "  summary listing  $WORK/out_gcm"
echo "  listing          $WORK/listing.txt"
echo "--- start of out_gcm ---"
head -n 20 out_gcm
